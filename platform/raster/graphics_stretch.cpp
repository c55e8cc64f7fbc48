// Nearest-pixel stretching on TCanvas, and the cache that lets a steady frame write only
// the rows that changed.
//
// Destination column x takes source column floor((x - left + 0.5) * srcW / destW), rows
// likewise; whole pixels only. All arithmetic that can see caller coordinates is 64-bit or
// wider, and everything is clipped before any pixel is touched.
#include "platform/graphics.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using i64 = std::int64_t;
__extension__ using i128 = __int128;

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
  i64 j = 0;
#if defined(__SSE2__)
  std::uint32_t* const end = dst + n;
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
  (void)n;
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

// Source index of destination index i (from the edge e of a run of length d over s
// source pixels) is floor((2(i - e) + 1) * s / 2d), stepped exactly in 64 bits.
struct Stepper {
  i64 q, rem, stepQ, stepR, den;
  Stepper(i64 first, i64 e, i64 d, i64 s) : den(2 * d) {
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

}  // namespace

struct TCanvas::StretchCache {
  // Reused across stretches of the same geometry, so a steady frame allocates nothing.
  std::vector<std::uint32_t> colMap;
  // One destination row, built before it is streamed into lent memory.
  std::vector<std::uint32_t> rowBuf;
  // The geometry colMap was built for (the count is 0 while there is none).
  i64 mapDestLeft = 0, mapDestWidth = 0, mapFirst = 0, mapCount = 0;
  int mapSrcWidth = 0;
  bool mapContiguous = false;  // colMap[i] == colMap[0] + i: a row is one memcpy
  // When no source column is skipped, colMap[mapCount + j] holds how many destination
  // columns source column colMap[0] + j fills (mapRuns of them, the longest mapMaxRun).
  i64 mapRuns = 0;
  i64 mapMaxRun = 0;
  bool mapExpand = false;  // rows are written as runs (twice the size or more)
  // What the last StretchDrawChanged drew, and a hash of each source row as it was then:
  // while the geometry is the same, the destination rows hold that output, and the rows
  // of a source row with the same hash need not be written.
  std::vector<std::uint64_t> rowHash;
  struct Key {
    TRect dest;
    int srcW = 0, srcH = 0;
    std::uint64_t storage = 0;
    bool operator==(const Key& o) const {
      return dest.Left == o.dest.Left && dest.Top == o.dest.Top && dest.Right == o.dest.Right &&
             dest.Bottom == o.dest.Bottom && srcW == o.srcW && srcH == o.srcH &&
             storage == o.storage;
    }
  } lastKey;
  bool lastValid = false;
  // Calls left that write every row without hashing, after one that found nine rows in
  // ten changed.
  static constexpr int HashSkip = 15;
  int hashSkip = 0;

  // Stretches src into dest on bmp, whose storage generation is storage.
  int Draw(TBitmap& bmp, std::uint64_t storage, const TRect& dest, const TBitmap& src,
           bool changedOnly, TRect* bands, int maxBands);
};

TCanvas::TCanvas(TBitmap& owner) : bmp_(owner) {}
TCanvas::~TCanvas() = default;

void TCanvas::StretchDraw(const TRect& dest, const TBitmap& src) {
  Stretch(dest, src, false, nullptr, 0);
}

int TCanvas::StretchDrawChanged(const TRect& dest, const TBitmap& src, TRect* bands,
                                int maxBands) {
  return Stretch(dest, src, true, bands, maxBands);
}

int TCanvas::Stretch(const TRect& dest, const TBitmap& src, bool changedOnly, TRect* bands,
                     int maxBands) {
  if (!stretch_) {
    try {
      stretch_ = std::make_unique<StretchCache>();
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  return stretch_->Draw(bmp_, bmp_.storage_, dest, src, changedOnly, bands, maxBands);
}

int TCanvas::StretchCache::Draw(TBitmap& bmp, std::uint64_t storage, const TRect& dest,
                                const TBitmap& src, bool changedOnly, TRect* bands,
                                int maxBands) {
  // Whatever this call writes, the rows of a later StretchDrawChanged are no longer known.
  const Key key{dest, src.Width(), src.Height(), storage};
  bool known = changedOnly && lastValid && key == lastKey;
  lastValid = false;
  // While frames change (nearly) every row, hashing only costs: those calls write every
  // row unhashed, and every so often one hashes again to see whether that still holds.
  bool hashing = changedOnly;
  if (changedOnly && hashSkip > 0) {
    --hashSkip;
    hashing = known = false;
  }
  const i64 W = bmp.Width(), H = bmp.Height();
  const i64 sw = src.Width(), sh = src.Height();
  const i64 dl = dest.Left, dt = dest.Top;
  const i64 dw = i64{dest.Right} - dest.Left, dh = i64{dest.Bottom} - dest.Top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || W <= 0 || H <= 0 || &src == &bmp) return 0;
  const i64 cx0 = std::max<i64>(dl, 0), cx1 = std::min<i64>(dl + dw, W);
  const i64 cy0 = std::max<i64>(dt, 0), cy1 = std::min<i64>(dt + dh, H);
  if (cx0 >= cx1 || cy0 >= cy1) return 0;
  const i64 n = cx1 - cx0;
  if (hashing && rowHash.size() != static_cast<std::size_t>(sh)) {
    rowHash.assign(static_cast<std::size_t>(sh), 0);
    known = false;
  }

  if (mapCount != n || mapDestLeft != dl || mapDestWidth != dw || mapFirst != cx0 ||
      mapSrcWidth != sw) {
    Stepper col(cx0, dl, dw, sw);
    const i64 first = col.q;
    // Enlarging never skips a source column (the step is at most one), so its row is a
    // run per source column; the run table follows the map in the same storage. It is
    // what a row is compared by, and below twice the size the runs are too short to beat
    // the gather for writing.
    const i64 last = static_cast<i64>((i128{2} * (cx1 - 1 - dl) + 1) * sw / (2 * dw));
    const i64 runs = dw >= sw ? last - first + 1 : 0;
    const std::size_t need = static_cast<std::size_t>(n + runs);
    if (colMap.size() < need) colMap.resize(need);
    std::uint32_t* runLen = colMap.data() + n;
    std::fill(runLen, runLen + runs, 0u);
    bool contiguous = true;
    for (i64 i = 0; i < n; ++i, col.Next()) {
      colMap[i] = static_cast<std::uint32_t>(col.q);
      contiguous = contiguous && col.q == first + i;
      if (runs > 0) ++runLen[col.q - first];
    }
    mapDestLeft = dl;
    mapDestWidth = dw;
    mapFirst = cx0;
    mapCount = n;
    mapSrcWidth = static_cast<int>(sw);
    mapContiguous = contiguous;
    mapRuns = runs;
    mapMaxRun = runs > 0 ? *std::max_element(runLen, runLen + runs) : 0;
    mapExpand = dw >= 2 * sw;
  }

  const std::uint32_t* map = colMap.data();
  const std::size_t rowBytes = static_cast<std::size_t>(n) * sizeof(std::uint32_t);
  // Lent memory (a window's) is read next by someone else, the display server: its rows
  // are built in a scratch row that stays in the cache and streamed out past it, so no
  // line has to be fetched from the reader's cache first only to be overwritten.
  const bool stream = bmp.Borrowed();
  if (stream && rowBuf.size() < static_cast<std::size_t>(n)) {
    try {
      rowBuf.resize(static_cast<std::size_t>(n));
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
    std::uint32_t* d = bmp.ScanLine(static_cast<int>(y)) + cx0;
    if (row.q != prevSrc) {
      const std::uint32_t* s = src.ScanLine(static_cast<int>(row.q));
      prevSrc = row.q;
      // The destination rows still hold the last call's output of this source row, so
      // they need writing only when the source row changed. Its hash tells: the source
      // was just drawn and is in the cache, while the destination mostly is not.
      if (hashing) {
        const std::uint64_t h = RowHash(s, sw);
        changed = !known || rowHash[row.q] != h;
        rowHash[row.q] = h;
        ++rowsSeen;
        rowsChanged += changed;
      }
      if (!changed) continue;
      if (stream) {
        if (mapContiguous) {
          built = s + map[0];
        } else if (mapExpand) {
          ExpandRow(rowBuf.data(), s + map[0], map + n, mapRuns, mapMaxRun, n);
          built = rowBuf.data();
        } else {
          GatherRow(rowBuf.data(), s, map, n);
          built = rowBuf.data();
        }
        StreamRow(d, built, n);
      } else if (mapContiguous) {
        std::memcpy(d, s + map[0], rowBytes);
      } else if (mapExpand) {
        ExpandRow(d, s + map[0], map + n, mapRuns, mapMaxRun, n);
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
    lastKey = key;
    lastValid = true;
    if (known && rowsChanged * 10 >= rowsSeen * 9) hashSkip = HashSkip;
  }
  return count;
}
