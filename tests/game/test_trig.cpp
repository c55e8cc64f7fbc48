// The game's own sine and cosine: close to the true values everywhere, exact where the
// tube's points and the synthesiser's folds need them, and the same bits on every system.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <random>

#include "game/trig.h"

namespace {

std::uint64_t BitsOf(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof(bits));
  return bits;
}

// How many doubles lie between a and b.
std::int64_t UlpsApart(double a, double b) {
  auto key = [](double v) {
    const auto bits = static_cast<std::int64_t>(BitsOf(v));
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
  };
  const std::int64_t d = key(a) - key(b);
  return d < 0 ? -d : d;
}

TEST(Trig, ExactAtTheEighthsOfATurn) {
  struct Case {
    double turns, sin, cos;
  };
  const double h = std::sqrt(0.5);
  const Case cases[] = {
      {0, 0, 1},     {0.25, 1, 0},   {0.5, 0, -1},   {0.75, -1, 0},  {1, 0, 1},
      {3.25, 1, 0},  {-0.25, -1, 0}, {-1.5, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turns);
    EXPECT_EQ(trig::SinTurns(c.turns), c.sin);
    EXPECT_EQ(trig::CosTurns(c.turns), c.cos);
  }
  // The eighths come out equal in size on both axes, so a shape symmetric in the turns
  // is drawn symmetric.
  for (double t : {0.125, 0.375, 0.625, 0.875}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(std::fabs(trig::SinTurns(t)), std::fabs(trig::CosTurns(t)));
    EXPECT_LE(UlpsApart(std::fabs(trig::SinTurns(t)), h), 2);
  }
  // Points of the tube mirror each other: sixteenths of a turn.
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(trig::SinTurns(i / 16.0), -trig::SinTurns((16 - i) / 16.0));
    EXPECT_EQ(trig::CosTurns(i / 16.0), trig::CosTurns((16 - i) / 16.0));
  }
}

TEST(Trig, WithinAFewUnitsInTheLastPlaceOfTheTrueValue) {
  // The library's long-double sine as the reference, where it is wider than a double.
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> turn(0.0, 1.0);
  const long double twoPi = 6.283185307179586476925286766559L;
  std::int64_t worst = 0;
  for (int i = 0; i < 200000; ++i) {
    const double t = turn(rng);
    const double s = static_cast<double>(std::sin(twoPi * t));
    const double c = static_cast<double>(std::cos(twoPi * t));
    // Near a zero a value has few bits of its own; there the error is measured against
    // the size of the function instead.
    if (std::fabs(s) > 1e-3) worst = std::max(worst, UlpsApart(trig::SinTurns(t), s));
    if (std::fabs(c) > 1e-3) worst = std::max(worst, UlpsApart(trig::CosTurns(t), c));
    ASSERT_NEAR(trig::SinTurns(t), s, 1e-15);
    ASSERT_NEAR(trig::CosTurns(t), c, 1e-15);
  }
  EXPECT_LE(worst, 8);
}

}  // namespace
