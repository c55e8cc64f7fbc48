// Which keys a pad holds, and the cached readings GetAsyncKeyState goes through.
#include "platform/win32/pad.h"

#include <array>
#include <chrono>

#include "platform/keyboard.h"

namespace {

// Past half travel: more than half of the stick's 32767 or the trigger's 255.
constexpr int HalfStick = 16384;
constexpr int HalfTrigger = 127;

// One pad's cached reading. readOnce forces the first read, since a zero readAt need not look old
// to the steady clock.
struct Slot {
  bool connected = false;
  bool readOnce = false;
  std::chrono::steady_clock::time_point readAt{};
  w32::PadReading reading;
};
std::array<Slot, w32::PadSlots> g_slots;

}  // namespace

bool w32::PadHolds(const PadReading& r, int vk) {
  const auto on = [&](std::uint16_t bit) { return (r.buttons & bit) != 0; };
  switch (vk) {
    // The comparisons are strict: a stick at -16384 is not yet Left, -16385 is. For the triggers,
    // 127 is released and 128 held.
    case VK_LEFT: return on(PadDpadLeft) || r.thumbLX < -HalfStick;
    case VK_RIGHT: return on(PadDpadRight) || r.thumbLX > HalfStick;
    case VK_UP: return on(PadA) || r.rightTrigger > HalfTrigger;
    case VK_DOWN: return on(PadB) || on(PadX) || r.leftTrigger > HalfTrigger;
    case VK_RETURN: return on(PadStart);
    default: return false;
  }
}

bool w32::AnyPadHolds(int vk) {
  // Other keys leave here, before any slot is read.
  if (vk != VK_LEFT && vk != VK_RIGHT && vk != VK_UP && vk != VK_DOWN && vk != VK_RETURN)
    return false;
  using namespace std::chrono_literals;
  const auto now = std::chrono::steady_clock::now();
  for (int i = 0; i < PadSlots; ++i) {
    Slot& s = g_slots[static_cast<std::size_t>(i)];
    // With a reading 5 ms old, a connected pad is read again while an empty slot keeps its answer
    // until 1000 ms have passed.
    if (!s.readOnce || now - s.readAt >= (s.connected ? 2ms : 1000ms)) {
      s.connected = ReadPad(i, s.reading);
      s.readOnce = true;
      s.readAt = now;
    }
    // The first pad holding the key ends the search, so later slots are not refreshed in this
    // call. connected is tested first because a failed read may leave an old reading behind.
    if (s.connected && PadHolds(s.reading, vk)) return true;
  }
  return false;
}
