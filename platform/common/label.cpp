// The text label: the driver renders the line's coverage, which is blended here in the
// label's colour and kept until the caption or the font changes.
#include <string_view>

#include "platform/driver.h"
#include "platform/label.h"
#include "platform/raster/picture_scale.h"

struct TLabel::Impl {
  // The rendered text, premultiplied ARGB, and what it was rendered from.
  std::vector<std::uint32_t> text;
  std::vector<std::uint8_t> mask;
  int textW = 0, textH = 0;
  std::string caption, faceName, faceUsed;
  int size = 0;
  TFontStyles style = 0;
  TColor color = 0;
  bool valid = false;

  void Render(const std::string& c, const TFont& f) {
    if (valid && c == caption && f.Name == faceName && f.Size == size && f.Style == style &&
        f.Color == color)
      return;
    valid = true;
    caption = c;
    faceName = f.Name;
    size = f.Size;
    style = f.Style;
    color = f.Color;
    text.clear();
    textW = textH = 0;
    faceUsed.clear();
    if (f.Size <= 0) return;
    int w = 0, h = 0;
    const drv::TextStyle ts{f.Name, f.Size, (f.Style & fsBold) != 0, (f.Style & fsItalic) != 0};
    // An empty caption still finds the face, so FontFile can name it.
    const bool rendered = drv::Active().RenderText(c.empty() ? std::string_view(" ") : std::string_view(c),
                                                   ts, w, h, mask, faceUsed);
    if (!rendered || c.empty()) return;
    const std::uint32_t r = f.Color & 0xFF, g = (f.Color >> 8) & 0xFF, b = (f.Color >> 16) & 0xFF;
    text.resize(mask.size());
    for (std::size_t i = 0; i < mask.size(); ++i) {
      const std::uint32_t a = mask[i];
      text[i] = (a << 24) | ((r * a + 127) / 255 << 16) | ((g * a + 127) / 255 << 8) |
                ((b * a + 127) / 255);
    }
    textW = w;
    textH = h;
  }
};

TLabel::TLabel(TForm* parent) : TControl(parent), impl_(std::make_unique<Impl>()) {}

TLabel::~TLabel() = default;

int TLabel::TextWidth() {
  impl_->Render(Caption, Font);
  return impl_->textW;
}

int TLabel::TextHeight() {
  impl_->Render(Caption, Font);
  return impl_->textH;
}

std::string TLabel::FontFile() {
  impl_->Render(Caption, Font);
  return impl_->faceUsed;
}

// The box follows the text under AutoSize, is filled unless Transparent, and the text is
// aligned across the top of the box and cut to it.
void TLabel::Paint(TBitmap& surface) {
  impl_->Render(Caption, Font);
  const int w = impl_->textW, h = impl_->textH;
  if (AutoSize) {
    BoundsRect.Right = BoundsRect.Left + w;
    BoundsRect.Bottom = BoundsRect.Top + h;
  }
  const TRect box = BoundsRect;
  if (!Transparent) {
    const TColor saved = surface.Canvas().Brush.Color;
    surface.Canvas().Brush.Color = Color;
    surface.Canvas().FillRect(box);
    surface.Canvas().Brush.Color = saved;
  }
  if (impl_->text.empty()) return;
  int x = box.Left;
  if (Alignment == TAlignment::taCenter) {
    x = box.Left + (box.Width() - w) / 2;
  } else if (Alignment == TAlignment::taRightJustify) {
    x = box.Right - w;
  }
  raster::Blend(surface, impl_->text.data(), w, h, x, box.Top, box);
}
