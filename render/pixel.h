#pragma once
// What the renderer's files share: conversions from doubles to the canvas's integers, and
// the fraction that drives every blink and pulse.
#include <cmath>
#include <cstdint>

#include "platform/types.h"

// The nearest pixel coordinate, halves going to the even neighbour. Values beyond any
// canvas are pinned far outside it (the canvas clips them at no cost), so a wild
// coordinate never overflows the conversion to int.
inline int PixelCoord(double v) {
  constexpr double Limit = 1 << 28;
  if (!(v > -Limit)) return -static_cast<int>(Limit);  // also catches NaN
  if (v > Limit) return static_cast<int>(Limit);
  return static_cast<int>(std::nearbyint(v));
}

// One colour channel: rounded half to even, then cut to its low 8 bits.
inline std::uint32_t ColorChannel(double v) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::nearbyint(v))) & 0xFF;
}

// A colour from three channel values, laid out 0x00BBGGRR.
inline TColor MakeColor(double red, double green, double blue) {
  return ColorChannel(red) + 256 * ColorChannel(green) + 65536 * ColorChannel(blue);
}

// frac(x) = x minus its integer part; animations are pure functions of the game clock
// through it.
inline double Frac(double x) { return x - std::trunc(x); }
