// The software rasteriser behind TBitmap and TCanvas.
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
//  - Stretch: destination column x takes source column floor((x - left + 0.5) * srcW / destW),
//    rows likewise; whole pixels only.
// All arithmetic that can see caller coordinates is 64-bit or wider, and everything is clipped
// before any pixel is touched.
#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// dst[i] = src[map[i]] for i < n.
void GatherRow(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src,
               const std::uint32_t* __restrict map, i64 n) {
  for (i64 i = 0; i < n; ++i) dst[i] = src[map[i]];
}

// The n destination pixels of an enlarging row: src[j] repeated runs[j] times, in order.
// While four pixels of room are left, each run is written as one 4-pixel store and the next
// run overwrites the surplus; that beats a per-pixel gather by about two to one.
void ExpandRow(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src,
               const std::uint32_t* __restrict runs, i64 count, i64 maxRun, i64 n) {
  std::uint32_t* const end = dst + n;
  i64 j = 0;
#if defined(__SSE2__)
  if (maxRun <= 4) {
    for (; j < count && end - dst >= 4; ++j) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_set1_epi32(static_cast<int>(src[j])));
      dst += runs[j];
    }
  } else if (maxRun <= 8) {
    for (; j < count && end - dst >= 8; ++j) {
      const __m128i v = _mm_set1_epi32(static_cast<int>(src[j]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4), v);
      dst += runs[j];
    }
  }
#else
  (void)maxRun;
#endif
  for (; j < count; ++j) {
    const std::uint32_t v = src[j];
    for (std::uint32_t k = runs[j]; k > 0; --k) *dst++ = v;
  }
}

// dst[i] = src[i] for i < n, with stores that bypass the cache where the machine has them.
void StreamRow(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, i64 n) {
#if defined(__SSE2__)
  i64 i = 0;
  for (; i < n && (reinterpret_cast<std::uintptr_t>(dst + i) & 15) != 0; ++i) dst[i] = src[i];
  for (; i + 16 <= n; i += 16) {
    for (int k = 0; k < 16; k += 4)
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + k)));
  }
  for (; i + 4 <= n; i += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
  for (; i < n; ++i) dst[i] = src[i];
#else
  std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
#endif
}

// A 64-bit hash of a row of pixels, to tell a changed row from an unchanged one without
// reading what was drawn from it. Four chains of xor-then-multiply by an odd constant, each
// step a bijection, so a change of any one word always changes the result; changes of
// several words cancel with a chance of about one in 2^64.
std::uint64_t RowHash(const std::uint32_t* row, i64 n) {
  constexpr std::uint64_t M = 0x9E3779B97F4A7C15ull;
  std::uint64_t h[4] = {1, 2, 3, 4};
  const i64 words = n / 2;
  i64 i = 0;
  for (; i + 4 <= words; i += 4) {
    for (int k = 0; k < 4; ++k) {
      std::uint64_t w;
      std::memcpy(&w, row + 2 * (i + k), sizeof w);
      h[k] = (h[k] ^ w) * M;
    }
  }
  for (; i < words; ++i) {
    std::uint64_t w;
    std::memcpy(&w, row + 2 * i, sizeof w);
    h[0] = (h[0] ^ w) * M;
  }
  if (n % 2 != 0) h[1] = (h[1] ^ row[n - 1]) * M;
  return (((((h[0] ^ static_cast<std::uint64_t>(n)) * M) ^ h[1]) * M ^ h[2]) * M ^ h[3]) * M;
}

}  // namespace

TBitmap::TBitmap() : canvas_(*this) {}

TBitmap::~TBitmap() { EndLoan(); }

void TBitmap::EndLoan() {
  if (!lender_) return;
  ++storage_;
  TPixelLender* lender = lender_;
  lender_ = nullptr;
  pixels_ = nullptr;
  width_ = height_ = 0;
  lender->Returned(*this);
}

bool TBitmap::SetSize(int w, int h) {
  w = w < 0 ? 0 : w;
  h = h < 0 ? 0 : h;
  EndLoan();
  ++storage_;
  const auto refuse = [&] {
    std::vector<std::uint32_t>().swap(own_);
    pixels_ = nullptr;
    width_ = height_ = 0;
    refusedW_ = w;
    refusedH_ = h;
    return false;
  };
  if (Refuses(w, h)) return refuse();
  refusedW_ = refusedH_ = -1;
  const std::uint64_t n = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
  if (n > own_.size() || n < own_.size() / 4) {
    if (n > own_.max_size()) return refuse();
    // The old storage goes first: its content is not kept, and a large picture may fit
    // only in the room it leaves.
    std::vector<std::uint32_t>().swap(own_);
    try {
      own_.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
      return refuse();
    } catch (const std::length_error&) {
      return refuse();
    }
  }
  pixels_ = own_.data();
  width_ = w;
  height_ = h;
  return true;
}

void TBitmap::Borrow(std::uint32_t* pixels, int w, int h, TPixelLender& lender) {
  EndLoan();
  ++storage_;
  std::vector<std::uint32_t>().swap(own_);
  refusedW_ = refusedH_ = -1;
  pixels_ = pixels;
  width_ = w;
  height_ = h;
  lender_ = &lender;
}

void TBitmap::Reclaim() {
  ++storage_;
  lender_ = nullptr;
  pixels_ = nullptr;
  width_ = height_ = 0;
}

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

void TCanvas::SetPixel(int x, int y, TColor c) {
  if (x < 0 || y < 0 || x >= bmp_.Width() || y >= bmp_.Height()) return;
  bmp_.ScanLine(y)[x] = TBitmap::ToPixel(c);
}

TColor TCanvas::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= bmp_.Width() || y >= bmp_.Height()) return clBlack;
  return TBitmap::FromPixel(bmp_.ScanLine(y)[x]);
}

void TCanvas::StretchDraw(const TRect& dest, const TBitmap& src) {
  Stretch(dest, src, false, nullptr, 0);
}

int TCanvas::StretchDrawChanged(const TRect& dest, const TBitmap& src, TRect* bands,
                                int maxBands) {
  return Stretch(dest, src, true, bands, maxBands);
}

int TCanvas::Stretch(const TRect& dest, const TBitmap& src, bool changedOnly, TRect* bands,
                     int maxBands) {
  // Whatever this call writes, the rows of a later StretchDrawChanged are no longer known.
  const StretchKey key{dest, src.Width(), src.Height(), bmp_.storage_};
  bool known = changedOnly && lastValid_ && key == lastKey_;
  lastValid_ = false;
  // While frames change (nearly) every row, hashing only costs: those calls write every
  // row unhashed, and every so often one hashes again to see whether that still holds.
  bool hashing = changedOnly;
  if (changedOnly && hashSkip_ > 0) {
    --hashSkip_;
    hashing = known = false;
  }
  const i64 W = bmp_.Width(), H = bmp_.Height();
  const i64 sw = src.Width(), sh = src.Height();
  const i64 dl = dest.Left, dt = dest.Top;
  const i64 dw = i64{dest.Right} - dest.Left, dh = i64{dest.Bottom} - dest.Top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || W <= 0 || H <= 0 || &src == &bmp_) return 0;
  const i64 cx0 = std::max<i64>(dl, 0), cx1 = std::min<i64>(dl + dw, W);
  const i64 cy0 = std::max<i64>(dt, 0), cy1 = std::min<i64>(dt + dh, H);
  if (cx0 >= cx1 || cy0 >= cy1) return 0;
  const i64 n = cx1 - cx0;
  if (hashing && rowHash_.size() != static_cast<std::size_t>(sh)) {
    rowHash_.assign(static_cast<std::size_t>(sh), 0);
    known = false;
  }

  // Source index of destination index i (from the edge e of a run of length d over s
  // source pixels) is floor((2(i - e) + 1) * s / 2d), stepped exactly in 64 bits.
  struct Stepper {
    i64 q, rem, stepQ, stepR, den;
    Stepper(i64 first, i64 e, i64 d, i64 s)
        : den(2 * d) {
      const i128 a = (i128{2} * (first - e) + 1) * s;
      q = static_cast<i64>(a / den);
      rem = static_cast<i64>(a % den);
      stepQ = (2 * s) / den;
      stepR = (2 * s) % den;
    }
    void Next() {
      q += stepQ;
      rem += stepR;
      if (rem >= den) {
        rem -= den;
        ++q;
      }
    }
  };

  if (mapCount_ != n || mapDestLeft_ != dl || mapDestWidth_ != dw || mapFirst_ != cx0 ||
      mapSrcWidth_ != sw) {
    Stepper col(cx0, dl, dw, sw);
    const i64 first = col.q;
    // Enlarging never skips a source column (the step is at most one), so its row is a
    // run per source column; the run table follows the map in the same storage. It is
    // what a row is compared by, and below twice the size the runs are too short to beat
    // the gather for writing.
    const i64 last = static_cast<i64>((i128{2} * (cx1 - 1 - dl) + 1) * sw / (2 * dw));
    const i64 runs = dw >= sw ? last - first + 1 : 0;
    const std::size_t need = static_cast<std::size_t>(n + runs);
    if (colMap_.size() < need) colMap_.resize(need);
    std::uint32_t* runLen = colMap_.data() + n;
    std::fill(runLen, runLen + runs, 0u);
    bool contiguous = true;
    for (i64 i = 0; i < n; ++i, col.Next()) {
      colMap_[i] = static_cast<std::uint32_t>(col.q);
      contiguous = contiguous && col.q == first + i;
      if (runs > 0) ++runLen[col.q - first];
    }
    mapDestLeft_ = dl;
    mapDestWidth_ = dw;
    mapFirst_ = cx0;
    mapCount_ = n;
    mapSrcWidth_ = static_cast<int>(sw);
    mapContiguous_ = contiguous;
    mapRuns_ = runs;
    mapMaxRun_ = runs > 0 ? *std::max_element(runLen, runLen + runs) : 0;
    mapExpand_ = dw >= 2 * sw;
  }

  const std::uint32_t* map = colMap_.data();
  const std::size_t rowBytes = static_cast<std::size_t>(n) * sizeof(std::uint32_t);
  // Lent memory (a window's) is read next by someone else, the display server: its rows
  // are built in a scratch row that stays in the cache and streamed out past it, so no
  // line has to be fetched from the reader's cache first only to be overwritten.
  const bool stream = bmp_.Borrowed();
  if (stream && rowBuf_.size() < static_cast<std::size_t>(n)) {
    try {
      rowBuf_.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  const std::uint32_t* built = nullptr;  // the current row when streaming
  Stepper row(cy0, dt, dh, sh);
  i64 prevSrc = -1;
  std::uint32_t* prevDst = nullptr;
  bool changed = true;
  int count = 0;
  i64 rowsSeen = 0, rowsChanged = 0;
  // Rows this close to the band above join it: one more request costs the window more
  // than copying a few unchanged rows.
  constexpr i64 JoinGap = 8;
  for (i64 y = cy0; y < cy1; ++y, row.Next()) {
    std::uint32_t* d = bmp_.ScanLine(static_cast<int>(y)) + cx0;
    if (row.q != prevSrc) {
      const std::uint32_t* s = src.ScanLine(static_cast<int>(row.q));
      prevSrc = row.q;
      // The destination rows still hold the last call's output of this source row, so
      // they need writing only when the source row changed. Its hash tells: the source
      // was just drawn and is in the cache, while the destination mostly is not.
      if (hashing) {
        const std::uint64_t h = RowHash(s, sw);
        changed = !known || rowHash_[row.q] != h;
        rowHash_[row.q] = h;
        ++rowsSeen;
        rowsChanged += changed;
      }
      if (!changed) continue;
      if (stream) {
        if (mapContiguous_) {
          built = s + map[0];
        } else if (mapExpand_) {
          ExpandRow(rowBuf_.data(), s + map[0], map + n, mapRuns_, mapMaxRun_, n);
          built = rowBuf_.data();
        } else {
          GatherRow(rowBuf_.data(), s, map, n);
          built = rowBuf_.data();
        }
        StreamRow(d, built, n);
      } else if (mapContiguous_) {
        std::memcpy(d, s + map[0], rowBytes);
      } else if (mapExpand_) {
        ExpandRow(d, s + map[0], map + n, mapRuns_, mapMaxRun_, n);
      } else {
        GatherRow(d, s, map, n);
      }
    } else if (changed) {
      if (stream) {
        StreamRow(d, built, n);
      } else {
        std::memcpy(d, prevDst, rowBytes);
      }
    } else {
      continue;
    }
    prevDst = d;
    if (maxBands <= 0) continue;
    const int top = static_cast<int>(y);
    if (count > 0 && (top - bands[count - 1].Bottom <= JoinGap || count == maxBands)) {
      bands[count - 1].Bottom = top + 1;
    } else {
      bands[count++] = TRect{static_cast<int>(cx0), top, static_cast<int>(cx1), top + 1};
    }
  }
#if defined(__SSE2__)
  if (stream) _mm_sfence();  // the streamed rows are out before anyone is told to read them
#endif
  if (hashing) {
    lastKey_ = key;
    lastValid_ = true;
    if (known && rowsChanged * 10 >= rowsSeen * 9) hashSkip_ = HashSkip;
  }
  return count;
}
