#pragma once
// The game's own sine and cosine, of angles in turns (1 turn = 2 pi). The systems the game
// runs on each bring a library whose sin and cos may differ in the last bits, and a bit
// can move a pixel or a sample: everything the game draws or plays goes through these,
// which give the same bits everywhere (plain IEEE arithmetic, in a fixed order).
// Within a few units in the last place of the true value; exact at every multiple of an
// eighth of a turn (0 and +-1 at the quarters, the two halves of the tube's symmetric
// points alike).
#include <algorithm>
#include <cmath>

namespace trig {

inline constexpr double TwoPi = 6.283185307179586476925286766559;

// sin(2 pi p) for a phase p in [0, 1], without branches: the synthesiser calls it for every
// sample, where a call to a library sine would cost more than all the rest of the loop. The
// phase is folded into [0, 1/4] by exact subtractions (sin(2 pi (p + 1/2)) = -sin(2 pi p),
// sin(pi - x) = sin x); below an eighth of a turn the sine's series gives the value, above
// it the cosine's series of the rest of the quarter (1/4 - p, again exact), so the value
// never passes 1 at the peak and is exact there. Both series run to beyond x^20, whose
// cut-off error at pi/4 is below 1e-20.
inline double SinOfPhase(double p) {
  const double upper = static_cast<double>(p >= 0.5);
  p -= 0.5 * upper;
  p = std::min(p, 0.5 - p);
  const bool nearPeak = p > 0.125;
  const double x = TwoPi * (nearPeak ? 0.25 - p : p);
  // Estrin's scheme: the same series in fewer dependent steps than Horner's.
  const double u = x * x, u2 = u * u, u4 = u2 * u2, u8 = u4 * u4;
  const double s01 = 1.0 - 0.16666666666666666 * u;
  const double s23 = 0.008333333333333333 - 0.0001984126984126984 * u;
  const double s45 = 2.7557319223985893e-06 - 2.505210838544172e-08 * u;
  const double s67 = 1.6059043836821613e-10 - 7.647163731819816e-13 * u;
  const double s89 = 2.8114572543455206e-15 - 8.22063524662433e-18 * u;
  const double sin = x * ((s01 + s23 * u2) + (s45 + s67 * u2) * u4 + s89 * u8);
  // 1 - u (1/2! - u (1/4! - ...)): the last step takes a positive amount from 1.
  const double c01 = 0.5 - 0.041666666666666664 * u;
  const double c23 = 0.001388888888888889 - 2.48015873015873e-05 * u;
  const double c45 = 2.755731922398589e-07 - 2.08767569878681e-09 * u;
  const double c67 = 1.1470745597729725e-11 - 4.779477332387385e-14 * u;
  const double c89 = 1.5619206968586225e-16 - 4.110317623312165e-19 * u;
  const double cos = 1.0 - u * ((c01 + c23 * u2) + (c45 + c67 * u2) * u4 + c89 * u8);
  return (1.0 - 2.0 * upper) * (nearPeak ? cos : sin);
}

// sin(2 pi t) for any finite t. The whole turns are taken off exactly for t >= 0 (below 0
// the fraction may round up to a whole turn, which is still the right angle).
inline double SinTurns(double t) { return SinOfPhase(t - std::floor(t)); }

// cos(2 pi t) = cos(2 pi (1 - t)) = sin(2 pi (1/4 - t)): the folds are exact subtractions
// wherever the cosine is small, so it keeps its last bits near its zeros too.
inline double CosTurns(double t) {
  t -= std::floor(t);
  if (t > 0.5) t = 1.0 - t;
  const double a = 0.25 - t;
  return a < 0 ? -SinOfPhase(-a) : SinOfPhase(a);
}

}  // namespace trig
