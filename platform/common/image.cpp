// The PNG image's storage, the window icon from a resource, and the picture control.
#include <algorithm>
#include <cstring>

#include "platform/image.h"
#include "platform/png_image.h"
#include "platform/raster/picture_scale.h"

using raster::Blend;
using raster::Resample;

void TPngImage::Clear() {
  width_ = height_ = 0;
  pixels_.clear();
  // clear() alone keeps the capacity; this asks for the memory back as well.
  pixels_.shrink_to_fit();
}

// A missing resource or a PNG that fails to load returns early, leaving the form's icon as it was.
void LoadFormIcon(TForm& form, std::string_view resourceName) {
  const TResourceEntry* res = FindResourceW(resourceName);
  if (res == nullptr) return;
  TPngImage png;
  if (!png.LoadFromStream(TResourceStream(*res))) return;
  // The window icon takes R, G, B, A bytes in memory order.
  std::vector<std::uint32_t> rgba(static_cast<std::size_t>(png.Width()) * png.Height());
  for (int y = 0; y < png.Height(); ++y) {
    const std::uint32_t* row = png.ScanLine(y);
    for (int x = 0; x < png.Width(); ++x) {
      const std::uint32_t p = row[x];
      // Pixels hold alpha in the top byte, then red, green, blue: 0x80FF2010 becomes the bytes FF
      // 20 10 80. Copying bytes keeps that order whatever the machine's endianness.
      const unsigned char bytes[4] = {static_cast<unsigned char>(p >> 16),
                                      static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p),
                                      static_cast<unsigned char>(p >> 24)};
      std::memcpy(&rgba[static_cast<std::size_t>(y) * png.Width() + x], bytes, 4);
    }
  }
  form.SetIcon(rgba.data(), png.Width(), png.Height());
}

// ---- TImage ----------------------------------------------------------------------------

TImage::TImage(TForm* parent) : TControl(parent) {}

void TImage::SetAlign(TAlign align) {
  align_ = align;
  // Sets the bounds at once, so DestRect is right before the first Paint; Paint takes them again
  // from the surface, which follows later size changes.
  if (align_ == TAlign::alClient) BoundsRect = {0, 0, Parent()->ClientWidth(), Parent()->ClientHeight()};
}

void TImage::SetPicture(const TPngImage& png) {
  picture_ = png;
  scaled_.clear();
  // Paint compares only sizes, so without this reset a new picture with the same destination size
  // would not be resampled.
  scaledW_ = scaledH_ = 0;
  Invalidate();
}

TRect TImage::DestRect() const {
  const int pw = picture_.Width(), ph = picture_.Height();
  const int bw = std::max(BoundsRect.Width(), 0), bh = std::max(BoundsRect.Height(), 0);
  if (picture_.Empty() || bw == 0 || bh == 0) return {BoundsRect.Left, BoundsRect.Top, BoundsRect.Left, BoundsRect.Top};
  // With neither flag set the natural size stands, even beyond the box. Proportional without
  // Stretch only shrinks.
  int w = pw, h = ph;
  if (Stretch || (Proportional && (pw > bw || ph > bh))) {
    if (!Proportional) {
      w = bw;
      // Compares aspect ratios by 64-bit cross-multiplication, without rounding. A 400x200 picture
      // in a 100x100 box gives 40000 >= 20000, hence 100x50.
      h = bh;
    } else if (std::int64_t{pw} * bh >= std::int64_t{ph} * bw) {
      // Relatively wider than the box: full width, height rounded down so it fits.
      w = bw;
      // A very flat picture would round to height 0; it keeps one row.
      h = std::max<int>(1, static_cast<int>(std::int64_t{bw} * ph / pw));
    } else {
      h = bh;
      w = std::max<int>(1, static_cast<int>(std::int64_t{bh} * pw / ph));
    }
  }
  return {BoundsRect.Left, BoundsRect.Top, BoundsRect.Left + w, BoundsRect.Top + h};
}

void TImage::Paint(TBitmap& surface) {
  if (align_ == TAlign::alClient) BoundsRect = {0, 0, surface.Width(), surface.Height()};
  const TRect dest = DestRect();
  // Also stops an empty picture before its first row is asked for.
  if (dest.Width() <= 0 || dest.Height() <= 0) return;
  // The scaled copy is kept between paints and rebuilt only when the destination size changes;
  // moving the control reuses it.
  if (dest.Width() != scaledW_ || dest.Height() != scaledH_) {
    Resample(picture_.ScanLine(0), picture_.Width(), picture_.Height(), dest.Width(),
             dest.Height(), scaled_);
    scaledW_ = dest.Width();
    scaledH_ = dest.Height();
  }
  Blend(surface, scaled_.data(), scaledW_, scaledH_, dest.Left, dest.Top, BoundsRect);
}

