// Lines and fills on TCanvas, rasterised in software.
//
// Pixel rules (the golden frames of the renderer depend on them):
//  - Thin pens (width 0 or 1): one pixel per step along the major axis (x when |dx| >= |dy|),
//    from the start point up to but not including the end point. The minor coordinate is
//    the true line's value rounded to the nearest pixel; an exact half goes to the smaller
//    coordinate (up or left), whatever the line's direction. A zero-length line draws nothing.
//  - Wide pens (width w >= 2): every pixel whose sample point lies within w / 2 of the
//    segment (distance <= w / 2), i.e. a solid stroke with round caps. The sample point of
//    pixel (x, y) is (x, y) for odd w and (x + 0.5, y + 0.5) for even w, so that an even
//    stroke covers exactly w rows or columns (a width-2 horizontal line at y covers rows y - 1
//    and y). A zero-length wide line draws the disc.
// All arithmetic that can see caller coordinates is 64-bit or wider, and everything is clipped
// before any pixel is touched.
#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using i64 = std::int64_t;
__extension__ using i128 = __int128;

i128 FloorDiv(i128 a, i128 b) {  // b > 0
  i128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
i128 CeilDiv(i128 a, i128 b) { return -FloorDiv(-a, b); }  // b > 0

// floor and ceil for |v| < 2^62, inline: the library calls cost more than the rest of a span.
inline double Floor(double v) {
  const double t = static_cast<double>(static_cast<i64>(v));
  return t > v ? t - 1 : t;
}
inline double Ceil(double v) {
  const double t = static_cast<double>(static_cast<i64>(v));
  return t < v ? t + 1 : t;
}

// Precondition: [x0, x1] lies within the pixels that start at row.
inline void FillSpan(std::uint32_t* row, i64 x0, i64 x1, std::uint32_t c) {
  if (c == 0) {
    std::memset(row + x0, 0, static_cast<std::size_t>(x1 - x0 + 1) * sizeof(std::uint32_t));
  } else {
    std::fill(row + x0, row + x1 + 1, c);
  }
}

// The thin-pen line from (x0, y0) towards (x1, y1), without its end point.
//
// Step k (0 <= k < n, n the major length) lights major a0 + sa*k and minor b0 + sb*r(k) with
// r(k) = floor((2*k*m + n - bias) / (2n)), m the minor length: the rounded minor offset, with
// bias 1 making a half round down in magnitude (towards the smaller coordinate when the minor
// axis runs forward) and bias 0 rounding it up (towards the smaller coordinate when it runs
// backward). r is monotone, so clipping is solving for the first and last k inside, exactly,
// and the pixels drawn never depend on how far outside the line starts.
void ThinLine(std::uint32_t* px, int W, int H, int x0, int y0, int x1, int y1, std::uint32_t c) {
  const i64 dx = i64{x1} - x0, dy = i64{y1} - y0;
  if ((dx == 0 && dy == 0) || W <= 0 || H <= 0) return;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const i64 a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;
  const i64 da = xMajor ? dx : dy, db = xMajor ? dy : dx;
  const i64 n = std::llabs(da), m = std::llabs(db);
  const i64 sa = da > 0 ? 1 : -1, sb = db > 0 ? 1 : (db < 0 ? -1 : 0);
  const i64 aMax = (xMajor ? W : H) - 1, bMax = (xMajor ? H : W) - 1;
  const i64 bias = db > 0 ? 1 : 0;

  // Steps whose major coordinate lies inside.
  i64 kLo = 0, kHi = n - 1;
  if (sa > 0) {
    kLo = std::max(kLo, -a0);
    kHi = std::min(kHi, aMax - a0);
  } else {
    kLo = std::max(kLo, a0 - aMax);
    kHi = std::min(kHi, a0);
  }
  if (kLo > kHi) return;

  // Steps whose minor coordinate lies inside: rLo <= r(k) <= rHi.
  if (m == 0) {
    if (b0 < 0 || b0 > bMax) return;
  } else {
    const i64 rLo = sb > 0 ? -b0 : b0 - bMax;
    const i64 rHi = sb > 0 ? bMax - b0 : b0;
    if (rLo > rHi) return;
    // r(k) >= R  <=>  k >= ceil((2nR - n + bias) / 2m);  r(k) <= R  <=>  k <= floor((2n(R+1) - n + bias - 1) / 2m)
    const i128 first = CeilDiv(i128{2} * n * rLo - n + bias, i128{2} * m);
    const i128 last = FloorDiv(i128{2} * n * (rHi + 1) - n + bias - 1, i128{2} * m);
    if (first > kLo) kLo = first > kHi ? kHi + 1 : static_cast<i64>(first);
    if (last < kHi) kHi = last < kLo ? kLo - 1 : static_cast<i64>(last);
    if (kLo > kHi) return;
  }

  const i128 start = i128{2} * kLo * m + n - bias;
  const i64 den = 2 * n;
  const i64 r = static_cast<i64>(start / den);
  i64 rem = static_cast<i64>(start % den);
  const i64 a = a0 + sa * kLo, b = b0 + sb * r;
  const i64 x = xMajor ? a : b, y = xMajor ? b : a;
  std::uint32_t* p = px + y * W + x;
  i64 count = kHi - kLo + 1;

  if (m == 0 && xMajor) {  // horizontal: one span
    const i64 xs = sa > 0 ? x : x - (count - 1);
    FillSpan(px + y * W, xs, xs + count - 1, c);
    return;
  }
  const i64 majorStep = xMajor ? sa : sa * W;
  if (m == 0) {  // vertical
    for (; count > 0; --count, p += majorStep) *p = c;
    return;
  }
  const i64 minorStep = xMajor ? sb * W : sb;
  const i64 inc = 2 * m;
  for (; count > 0; --count) {
    *p = c;
    p += majorStep;
    rem += inc;
    if (rem >= den) {
      rem -= den;
      p += minorStep;
    }
  }
}

// Clips the segment to the box [xlo, xhi] x [ylo, yhi] (Liang-Barsky); false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double xlo, double ylo,
                 double xhi, double yhi) {
  const double dx = x1 - x0, dy = y1 - y0;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - xlo, xhi - x0, y0 - ylo, yhi - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
  const double nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
  x0 = nx0;
  y0 = ny0;
  x1 = nx1;
  y1 = ny1;
  return true;
}

// The wide-pen stroke: the capsule of radius w / 2 around the segment, filled row by row.
void WideLine(std::uint32_t* px, int W, int H, int ix0, int iy0, int ix1, int iy1, int w,
              std::uint32_t c) {
  if (W <= 0 || H <= 0) return;
  const double r = w / 2.0, r2 = r * r;
  // Shifting the geometry by -0.5 is the same as sampling even strokes at pixel centres + 0.5.
  const double o = (w % 2 == 0) ? 0.5 : 0.0;
  double x0 = ix0 - o, y0 = iy0 - o, x1 = ix1 - o, y1 = iy1 - o;

  // Only the part of the segment within r of the bitmap can light a pixel, so the rest is cut
  // off first; the margin keeps the new ends' caps outside the bitmap.
  const double margin = r + 2;
  const double bxlo = -margin, bylo = -margin, bxhi = W - 1 + margin, byhi = H - 1 + margin;
  const auto inside = [&](double x, double y) {
    return x >= bxlo && x <= bxhi && y >= bylo && y <= byhi;
  };
  if (!inside(x0, y0) || !inside(x1, y1)) {
    if (!ClipSegment(x0, y0, x1, y1, bxlo, bylo, bxhi, byhi)) return;
  }

  const double top = std::min(y0, y1) - r, bottom = std::max(y0, y1) + r;
  const i64 rowFirst = std::max<i64>(0, static_cast<i64>(std::ceil(top)));
  const i64 rowLast = std::min<i64>(H - 1, static_cast<i64>(std::floor(bottom)));
  const double left = std::min(x0, x1) - r, right = std::max(x0, x1) + r;
  if (rowFirst > rowLast || right < 0 || left > W - 1) return;

  const double dx = x1 - x0, dy = y1 - y0;
  const double len2 = dx * dx + dy * dy;
  const double len = std::sqrt(len2);
  const double xMin = std::min(x0, x1), xMax = std::max(x0, x1);
  const double stripHalf = dy != 0 ? r * len / std::fabs(dy) : 0;

  for (i64 y = rowFirst; y <= rowLast; ++y) {
    const double Y = static_cast<double>(y);
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    // The caps: the discs at both ends.
    for (int e = 0; e < 2; ++e) {
      const double cx = e ? x1 : x0, cy = e ? y1 : y0;
      const double d = Y - cy, s = r2 - d * d;
      if (s >= 0) {
        const double h = std::sqrt(s);
        lo = std::min(lo, cx - h);
        hi = std::max(hi, cx + h);
      }
    }
    // The body: within r of the line and between the perpendiculars through the ends.
    if (len2 > 0) {
      const double ey = Y - y0;
      if (dy == 0) {
        if (std::fabs(ey) <= r) {
          lo = std::min(lo, xMin);
          hi = std::max(hi, xMax);
        }
      } else {
        const double mid = x0 + ey * dx / dy;
        double s0 = mid - stripHalf, s1 = mid + stripHalf;
        bool ok = true;
        if (dx != 0) {
          double t0 = x0 - ey * dy / dx, t1 = x0 + (len2 - ey * dy) / dx;
          if (t0 > t1) std::swap(t0, t1);
          s0 = std::max(s0, t0);
          s1 = std::min(s1, t1);
        } else {
          const double along = ey * dy;
          ok = along >= 0 && along <= len2;
        }
        if (ok && s0 <= s1) {
          lo = std::min(lo, s0);
          hi = std::max(hi, s1);
        }
      }
    }
    if (!(lo <= hi)) continue;
    const double fl = lo <= 0 ? 0.0 : Ceil(lo);
    const double fr = hi >= W - 1 ? static_cast<double>(W - 1) : Floor(hi);
    if (fl > fr) continue;
    FillSpan(px + y * W, static_cast<i64>(fl), static_cast<i64>(fr), c);
  }
}

}  // namespace

void TCanvas::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
}

void TCanvas::LineTo(int x, int y) {
  if (recorder_) recorder_->push_back(TStrokeRecord{penX_, penY_, x, y, Pen.Width, Pen.Color});
  const std::uint32_t c = TBitmap::ToPixel(Pen.Color);
  std::uint32_t* px = bmp_.Height() > 0 ? bmp_.ScanLine(0) : nullptr;
  if (Pen.Width <= 1) {
    ThinLine(px, bmp_.Width(), bmp_.Height(), penX_, penY_, x, y, c);
  } else {
    WideLine(px, bmp_.Width(), bmp_.Height(), penX_, penY_, x, y, Pen.Width, c);
  }
  penX_ = x;
  penY_ = y;
}

void TCanvas::FillRect(const TRect& r) {
  const i64 x0 = std::max<i64>(r.Left, 0), x1 = std::min<i64>(r.Right, bmp_.Width());
  const i64 y0 = std::max<i64>(r.Top, 0), y1 = std::min<i64>(r.Bottom, bmp_.Height());
  if (x0 >= x1 || y0 >= y1) return;
  const std::uint32_t c = TBitmap::ToPixel(Brush.Color);
  if (x0 == 0 && x1 == bmp_.Width()) {  // whole rows are contiguous: one fill
    FillSpan(bmp_.ScanLine(static_cast<int>(y0)), 0, (y1 - y0) * x1 - 1, c);
    return;
  }
  for (i64 y = y0; y < y1; ++y) FillSpan(bmp_.ScanLine(static_cast<int>(y)), x0, x1 - 1, c);
}
