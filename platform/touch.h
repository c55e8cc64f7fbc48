#pragma once
// Fingers on a touch screen. Plain, as gamepad.h is: the drivers fill TTouchPoint itself,
// next to their system's headers, so this header names nothing a system header might take
// (a window travels as the integer that HWND is).
#include <cstdint>

// A finger on a window of ours. Id stays the same from the moment it touches until it
// lifts; X and Y are client pixels.
struct TTouchPoint {
  std::uint32_t Id;
  int X, Y;
  bool Down;  // false: it touched and lifted again since the last call
};
constexpr int MaxTouchPoints = 10;

// Writes the fingers on the window (a form's Handle), oldest first, at most max of them,
// and returns their number: each one down now, and each that touched and lifted since the
// last call (Down false), reported that once, so a tap shorter than a frame is still seen.
// Systems without touch report none.
int GetTouchPoints(std::uintptr_t window, TTouchPoint* points, int max);

namespace platform_testing {
// Test seam: while on, GetTouchPoints reports exactly the points set here, for any window.
void SetTouchOverride(bool on);
void SetTouchPoints(const TTouchPoint* points, int count);
}  // namespace platform_testing
