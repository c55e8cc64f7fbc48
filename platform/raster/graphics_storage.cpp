// TBitmap's pixel storage (its own or lent memory) and single-pixel access.
#include "platform/graphics.h"

#include <new>
#include <stdexcept>

// Keeps pixels_, width_ and height_ describing either own_ or memory lent through Borrow, a
// non-null lender_ marking the loan. SetSize and Borrow first end a running loan, and each change
// of memory bumps storage_, which tells StretchDrawChanged's cache that the rows it remembers are
// gone. SetPixel ignores points outside the bitmap, and GetPixel answers clBlack for them.
TBitmap::TBitmap() : canvas_(*this) {}

TBitmap::~TBitmap() { EndLoan(); }

void TBitmap::EndLoan() {
  if (!lender_) return;
  ++storage_;
  // The fields are cleared before Returned runs, so the lender is handed a bitmap that has already
  // let go of its memory.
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
  if (Refuses(w, h) || !Fits(w, h)) return refuse();
  refusedW_ = refusedH_ = -1;
  const std::uint64_t n = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
  // Storage is kept unless too small or over four times the need: with 1000 words held, n = 250
  // reuses them and n = 249 reallocates.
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

// Unlike EndLoan, drops the loan without calling Returned.
void TBitmap::Reclaim() {
  ++storage_;
  lender_ = nullptr;
  pixels_ = nullptr;
  width_ = height_ = 0;
}

void TCanvas::SetPixel(int x, int y, TColor c) {
  if (x < 0 || y < 0 || x >= bmp_.Width() || y >= bmp_.Height()) return;
  bmp_.ScanLine(y)[x] = TBitmap::ToPixel(c);
}

TColor TCanvas::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= bmp_.Width() || y >= bmp_.Height()) return clBlack;
  return TBitmap::FromPixel(bmp_.ScanLine(y)[x]);
}
