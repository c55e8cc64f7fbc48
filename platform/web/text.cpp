// Text through the page's canvas, with the browser's fonts (which pick the nearest
// installed face when the named one is missing). Pictures decode with the built-in
// decoder (platform/png), synchronously from memory as the browser's own decoders do not.
#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/web/web_driver.h"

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

// A CSS font: points at 96 pixels per inch, the named family first and the browser's
// sans-serif face behind it.
std::string CssFont(const drv::TextStyle& s) {
  std::string css;
  if (s.italic) css += "italic ";
  if (s.bold) css += "bold ";
  const int px = (s.points * 96 + 36) / 72;
  css += std::to_string(px) + "px \"";
  css.append(s.face);
  css += "\", sans-serif";
  return css;
}
}  // namespace

namespace webplat {

// The browser does not say which file a face comes from: faceUsed is the CSS font the
// text is drawn with.
bool WebDriver::RenderText(std::string_view utf8, const drv::TextStyle& style, int& width,
                           int& height, std::vector<std::uint8_t>& mask, std::string& faceUsed) {
  if (utf8.empty() || style.points <= 0 || !PageAvailable()) return false;
  const std::string text(utf8);
  const std::string font = CssFont(style);
  int m[3] = {0, 0, 0};
  if (!kw_measure_text(text.c_str(), font.c_str(), m) || m[0] <= 0 || m[1] <= 0) return false;
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(m[0]) * static_cast<std::size_t>(m[1]));
  if (!kw_render_text(text.c_str(), font.c_str(), coverage.data(), m[0], m[1], m[2])) return false;
  width = m[0];
  height = m[1];
  mask = std::move(coverage);
  faceUsed = font;
  return true;
}

}  // namespace webplat
