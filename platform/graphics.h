#pragma once
// Bitmaps and their canvas: the drawing surface of every frame.
//
// Line semantics follow the desktop graphics interface the game was designed on:
// a pen of width 1 draws a one-pixel line without its last pixel; a wider pen draws a
// solid stroke of that width with round caps. Everything is clipped to the bitmap: a
// pixel outside it is ignored, and coordinates far outside cost nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/types.h"

class TBitmap;

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
};

struct TBrush {
  TColor Color = clWhite;
};

enum TStretchMode { COLORONCOLOR = 3 };

// One LineTo as the canvas received it, with the pen of that moment. Recorded only when a
// recorder is set, so tools can replay a frame's strokes elsewhere.
struct TStrokeRecord {
  int X1, Y1, X2, Y2;
  int Width;
  TColor Color;
};

class TCanvas {
 public:
  TPen Pen;
  TBrush Brush;

  // Moves the pen to (x, y) without drawing.
  void MoveTo(int x, int y);
  // Draws from the pen position to (x, y) with the pen, then moves the pen there. Width 0
  // or 1: one pixel per step of the longer axis, the end pixel left out, halves rounded
  // towards the smaller coordinate. Width w >= 2: the pixels within w / 2 of the segment
  // (sampled half a pixel down-right for even w, so the stroke is exactly w wide).
  void LineTo(int x, int y);
  // Fills the rectangle (exclusive right and bottom) with the brush colour.
  void FillRect(const TRect& r);
  // Single pixels; reading outside the bitmap gives black, writing there does nothing.
  void SetPixel(int x, int y, TColor c);
  TColor GetPixel(int x, int y) const;
  // Only nearest-pixel stretching exists; kept so callers can state the mode they need.
  void SetStretchBltMode(TStretchMode mode) { mode_ = mode; }
  // Nearest-pixel stretch of the whole of src into dest, repeating or dropping whole rows
  // and columns and never blending. Parts of dest outside this bitmap are clipped.
  void StretchDraw(const TRect& dest, const TBitmap& src);
  // The same stretch, for a destination whose rectangle still holds what the previous call
  // put there (nothing else has drawn in it since): only the rows whose source rows differ
  // from those of that call are written. Rows are told apart by a 64-bit hash: a change of
  // one pixel is always seen, a change of several is missed with a chance of about 2^-64. The first call, or one after the rectangle, the
  // source size or this bitmap's storage changed, writes every row. The rows written are
  // put in bands (full destination width, top to bottom, bands a few rows apart merged,
  // the last one grown to take in the rest once maxBands are used); returns their count.
  int StretchDrawChanged(const TRect& dest, const TBitmap& src, TRect* bands, int maxBands);

  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  int PenX() const { return penX_; }
  int PenY() const { return penY_; }

  // Appends every later LineTo to *r (null, the default, records nothing). For tools only:
  // recording allocates.
  void SetRecorder(std::vector<TStrokeRecord>* r) { recorder_ = r; }

 private:
  friend class TBitmap;
  explicit TCanvas(TBitmap& owner);
  TBitmap& bmp_;
  int penX_ = 0, penY_ = 0;
  TStretchMode mode_ = COLORONCOLOR;
  std::vector<TStrokeRecord>* recorder_ = nullptr;
  // What stretching keeps between calls (column map, row buffer, row hashes), defined
  // with the stretch; made by the first stretch and kept, so a steady frame allocates
  // nothing.
  struct StretchCache;
  std::unique_ptr<StretchCache> stretch_;
  int Stretch(const TRect& dest, const TBitmap& src, bool changedOnly, TRect* bands, int maxBands);
};

// Memory that its owner lends to bitmaps as their pixels (a window's presentable memory,
// which the window shows without a copy). The owner takes it back with TBitmap::Reclaim
// before the memory goes away.
class TPixelLender {
 public:
  // The bitmap no longer uses the lent memory (it was sized again or destroyed). Not called
  // for a Reclaim.
  virtual void Returned(TBitmap& bitmap) = 0;

 protected:
  ~TPixelLender() = default;
};

// A 24-bit colour bitmap. Each pixel is held in a 32-bit word as 0x00RRGGBB (the byte
// order the display takes without conversion); the top byte is always 0. Rows follow one
// another without padding, in storage of its own or in memory lent to it.
class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // Resizes to w x h (negative sizes count as 0) in storage of its own; lent memory is
  // returned first. The content is undefined afterwards. Storage is allocated when the
  // bitmap grows beyond what it holds and given back when it shrinks to under a quarter
  // of that, so a shrink of a few rows costs nothing and a huge picture does not stay
  // held. False when the storage cannot be had, or when the size does not fit (Fits): the
  // bitmap is then empty (0 x 0, holding nothing), and asking for that same size again
  // fails at once, without trying, until another size has been asked for.
  bool SetSize(int w, int h);
  // The most bytes of pixels a bitmap holds: 1 GiB, a picture of 16384 x 16384 (the
  // largest texture most GPUs take, so no real display is larger). A window sized far
  // beyond any display would otherwise have its picture allocated and drawn, many GiB of
  // it, for nothing anyone can see.
  static constexpr std::uint64_t MaxBytes = std::uint64_t{1} << 30;
  // True when a w x h picture (negative sizes count as 0) keeps within MaxBytes. SetSize
  // refuses any other size without trying, and a lender lends no memory for one.
  static constexpr bool Fits(int w, int h) {
    const std::uint64_t ww = w < 0 ? 0 : static_cast<std::uint64_t>(w);
    const std::uint64_t hh = h < 0 ? 0 : static_cast<std::uint64_t>(h);
    return ww * hh <= MaxBytes / sizeof(std::uint32_t);
  }
  // True when SetSize(w, h) would fail at once (that size was the last one refused).
  bool Refuses(int w, int h) const { return w == refusedW_ && h == refusedH_ && w >= 0; }
  // Uses the w x h words at pixels (rows w words apart; not null, w and h above 0) as its
  // pixels, giving back its own storage, until the lender reclaims them or the bitmap is
  // sized again or destroyed (these two tell the lender through Returned). The content is
  // what the memory holds.
  void Borrow(std::uint32_t* pixels, int w, int h, TPixelLender& lender);
  // Called by the lender whose memory is going away: the bitmap is empty afterwards
  // (0 x 0) and does not call Returned.
  void Reclaim();
  // True while the pixels are lent memory.
  bool Borrowed() const { return lender_ != nullptr; }
  // Words of storage the bitmap holds of its own (0 while it borrows).
  std::size_t OwnStorage() const { return own_.size(); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  TCanvas& Canvas() { return canvas_; }
  const TCanvas& Canvas() const { return canvas_; }

  // Row y of the pixels (Width() words); y must lie within the bitmap.
  std::uint32_t* ScanLine(int y) { return pixels_ + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* ScanLine(int y) const {
    return pixels_ + static_cast<std::size_t>(y) * width_;
  }

  // Conversions between TColor (0x00BBGGRR) and the stored word (0x00RRGGBB).
  static constexpr std::uint32_t ToPixel(TColor c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  static constexpr TColor FromPixel(std::uint32_t p) {
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  }

 private:
  friend class TCanvas;
  void EndLoan();
  int width_ = 0, height_ = 0;
  // Counts every change of the pixels' storage (sizing, borrowing, a reclaim).
  std::uint64_t storage_ = 0;
  std::uint32_t* pixels_ = nullptr;  // own_.data() or lent memory
  std::vector<std::uint32_t> own_;
  TPixelLender* lender_ = nullptr;
  int refusedW_ = -1, refusedH_ = -1;
  TCanvas canvas_;
};
