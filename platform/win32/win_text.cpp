// One line of text rendered by GDI, kept as coverage so the toolkit can blend it in any
// colour over the picture beneath.
#include <windows.h>

#include <cstring>

#include "platform/win32/win_api.h"

namespace {
struct Gdi {
  HGDIOBJ obj = nullptr;
  explicit Gdi(HGDIOBJ o) : obj(o) {}
  ~Gdi() {
    if (obj) DeleteObject(obj);
  }
  Gdi(const Gdi&) = delete;
  Gdi& operator=(const Gdi&) = delete;
};
// Selects an object into a device context for the life of a scope, so it is no longer
// selected when it is deleted.
struct Selected {
  HDC dc;
  HGDIOBJ old;
  Selected(HDC d, HGDIOBJ o) : dc(d), old(SelectObject(d, o)) {}
  ~Selected() { SelectObject(dc, old); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
};
struct MemoryDC {
  HDC dc = CreateCompatibleDC(nullptr);
  ~MemoryDC() {
    if (dc) DeleteDC(dc);
  }
  MemoryDC() = default;
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
};
}  // namespace

namespace w32 {

bool Win32Driver::RenderText(std::string_view utf8, const drv::TextStyle& style, int& w, int& h,
                             std::vector<std::uint8_t>& mask, std::string& faceUsed) {
  w = h = 0;
  mask.clear();
  faceUsed.clear();
  if (style.points <= 0) return false;
  const std::wstring text = Widen(utf8);
  if (text.empty()) return false;
  MemoryDC mem;
  if (!mem.dc) return false;
  LOGFONTW lf{};
  // Points at 96 pixels per inch, negative: the character height, as the desktop's font
  // dialogs mean a size.
  lf.lfHeight = -MulDiv(style.points, 96, 72);
  lf.lfWeight = style.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = style.italic ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  // Grey antialiasing: coverage that any colour can be blended with (ClearType's
  // coloured fringes would only suit the one background they were made for).
  lf.lfQuality = ANTIALIASED_QUALITY;
  const std::wstring wface = Widen(style.face);
  wcsncpy(lf.lfFaceName, wface.c_str(), LF_FACESIZE - 1);
  Gdi font(CreateFontIndirectW(&lf));
  if (!font.obj) return false;
  const Selected fontIn(mem.dc, font.obj);
  SIZE extent{};
  if (!GetTextExtentPoint32W(mem.dc, text.c_str(), static_cast<int>(text.size()), &extent) ||
      extent.cx <= 0 || extent.cy <= 0)
    return false;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = extent.cx;
  bi.bmiHeader.biHeight = -extent.cy;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  Gdi dib(CreateDIBSection(mem.dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib.obj || !bits) return false;
  const Selected dibIn(mem.dc, dib.obj);
  const std::size_t count = static_cast<std::size_t>(extent.cx) * extent.cy;
  std::memset(bits, 0, count * 4);
  SetBkMode(mem.dc, TRANSPARENT);
  SetTextColor(mem.dc, RGB(255, 255, 255));
  TextOutW(mem.dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
  GdiFlush();
  mask.resize(count);
  const auto* px = static_cast<const std::uint32_t*>(bits);
  for (std::size_t i = 0; i < count; ++i) mask[i] = static_cast<std::uint8_t>((px[i] >> 8) & 0xFF);
  // GDI names faces, not files: the face its font mapper chose stands for the file.
  wchar_t chosen[LF_FACESIZE] = {};
  if (GetTextFaceW(mem.dc, LF_FACESIZE, chosen) > 0) faceUsed = Narrow(chosen, -1);
  w = extent.cx;
  h = extent.cy;
  return true;
}

}  // namespace w32
