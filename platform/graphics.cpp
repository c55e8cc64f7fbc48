// STUB: replaced by the rasteriser.
#include "platform/graphics.h"
TBitmap::TBitmap() : canvas_(*this) {}
// A negative side counts as 0, so 5 x -3 holds no pixels. assign sets each word to 0, even when
// the size stays the same.
void TBitmap::SetSize(int w, int h) { width_ = w < 0 ? 0 : w; height_ = h < 0 ? 0 : h; pixels_.assign(static_cast<std::size_t>(width_) * height_, 0); }
void TCanvas::MoveTo(int x, int y) { penX_ = x; penY_ = y; }
void TCanvas::LineTo(int x, int y) { penX_ = x; penY_ = y; }
void TCanvas::FillRect(const TRect&) {}
void TCanvas::SetPixel(int, int, TColor) {}
TColor TCanvas::GetPixel(int, int) const { return 0; }
void TCanvas::StretchDraw(const TRect&, const TBitmap&) {}
