// The text label: the page's canvas draws the text with the browser's fonts (which pick
// the nearest installed face when the named one is missing); its coverage is blended
// like any picture.
#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/common/picture_scale.h"
#include "platform/images.h"
#include "platform/web/web_internal.h"


namespace {
// Writes [width, height, ascent] of the text to out; 0 without a page to measure in.
EM_JS(int, kw_measure_text, (const char* text, const char* font, int* out), {
  const m = KalvernPage.measureText(UTF8ToString(text), UTF8ToString(font));
  if (!m) return 0;
  HEAP32[out >> 2] = m[0];
  HEAP32[(out >> 2) + 1] = m[1];
  HEAP32[(out >> 2) + 2] = m[2];
  return 1;
});
EM_JS(int, kw_render_text, (const char* text, const char* font, void* coverage, int w, int h, int ascent), {
  return KalvernPage.renderTextCoverage(UTF8ToString(text), UTF8ToString(font), coverage, w, h, ascent);
});

// A CSS font for the desktop font: points at 96 pixels per inch, the named family first
// and the browser's sans-serif face behind it.
std::string CssFont(const TFont& f) {
  std::string css;
  if (f.Style & fsItalic) css += "italic ";
  if (f.Style & fsBold) css += "bold ";
  const int px = (f.Size * 96 + 36) / 72;
  css += std::to_string(px) + "px \"" + f.Name + "\", sans-serif";
  return css;
}
}  // namespace

struct TLabel::Impl {
  // The rendered text, premultiplied ARGB, and what it was rendered from.
  std::vector<std::uint32_t> text;
  int textW = 0, textH = 0;
  std::string textCaption, textFont;
  TColor textColor = 0;
  bool textValid = false;
  bool fontFound = false;

  void Render(const std::string& caption, const TFont& f) {
    const std::string font = CssFont(f);
    if (textValid && caption == textCaption && f.Color == textColor && font == textFont) return;
    textValid = true;
    textCaption = caption;
    textColor = f.Color;
    textFont = font;
    text.clear();
    textW = textH = 0;
    fontFound = false;
    if (f.Size <= 0 || !webplat::PageAvailable()) return;
    int m[3] = {0, 0, 0};
    if (!kw_measure_text(caption.c_str(), font.c_str(), m)) return;
    fontFound = true;
    if (caption.empty() || m[0] <= 0 || m[1] <= 0) return;
    std::vector<unsigned char> coverage(static_cast<std::size_t>(m[0]) * m[1]);
    if (!kw_render_text(caption.c_str(), font.c_str(), coverage.data(), m[0], m[1], m[2])) return;
    textW = m[0];
    textH = m[1];
    text.resize(coverage.size());
    const std::uint32_t r = f.Color & 0xFF, g = (f.Color >> 8) & 0xFF, b = (f.Color >> 16) & 0xFF;
    for (std::size_t i = 0; i < coverage.size(); ++i) {
      const std::uint32_t a = coverage[i];
      text[i] = (a << 24) | (((r * a + 127) / 255) << 16) | (((g * a + 127) / 255) << 8) |
                ((b * a + 127) / 255);
    }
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

// The browser does not say which file a face comes from: this is the CSS font the text is
// drawn with, empty where there is no page to draw in.
std::string TLabel::FontFile() {
  impl_->Render(Caption, Font);
  return impl_->fontFound ? impl_->textFont : std::string();
}

void TLabel::Paint(TBitmap& surface) {
  impl_->Render(Caption, Font);
  platcommon::PaintLabel(*this, surface, impl_->text.empty() ? nullptr : impl_->text.data(),
                         impl_->textW, impl_->textH);
}
