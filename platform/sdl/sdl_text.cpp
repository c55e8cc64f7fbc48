// The SDL driver's text: SDL_ttf renders a line, fontconfig chooses the face.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/sdl/sdl_driver.h"

namespace {

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

struct FontClose {
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using FontPtr = std::unique_ptr<TTF_Font, FontClose>;

struct PatternDestroy {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDestroy>;

struct Face {
  std::string file;
  int index = 0;
  bool bold = false, italic = false;  // what the face itself has
};

// The installed face nearest to the family and style, as the system's font configuration
// ranks them.
Face ResolveFace(const std::string& family, bool bold, bool italic) {
  Face face;
  if (!FcInit()) return face;
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return face;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return face;
  face.file = reinterpret_cast<const char*>(file);
  int value = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &value) == FcResultMatch) face.index = value;
  if (FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &value) == FcResultMatch) face.bold = value >= FC_WEIGHT_DEMIBOLD;
  if (FcPatternGetInteger(match.get(), FC_SLANT, 0, &value) == FcResultMatch) face.italic = value != FC_SLANT_ROMAN;
  return face;
}

struct OpenFont {
  FontPtr font;  // null when the face could not be had
  std::string file;
};

// The font for a style, opened on first use and kept: a face lookup costs milliseconds.
const OpenFont& FontFor(const drv::TextStyle& style) {
  static std::map<std::tuple<std::string, int, bool, bool>, OpenFont> fonts;
  auto key = std::make_tuple(std::string(style.face), style.points, style.bold, style.italic);
  if (auto it = fonts.find(key); it != fonts.end()) return it->second;
  OpenFont& open = fonts[key];
  static const bool ready = TTF_WasInit() > 0 || TTF_Init() == 0;
  if (!ready || style.points <= 0) return open;
  const Face face = ResolveFace(std::get<0>(key), style.bold, style.italic);
  if (face.file.empty()) return open;
  // Points at 96 pixels per inch, as on the desktop the sizes were chosen for.
  open.font.reset(TTF_OpenFontIndexDPI(face.file.c_str(), style.points, face.index, 96, 96));
  if (!open.font) return open;
  open.file = face.file;
  // A face without the style gets it drawn by the engine.
  int drawn = TTF_STYLE_NORMAL;
  if (style.bold && !face.bold) drawn |= TTF_STYLE_BOLD;
  if (style.italic && !face.italic) drawn |= TTF_STYLE_ITALIC;
  TTF_SetFontStyle(open.font.get(), drawn);
  return open;
}

}  // namespace

namespace sdldrv {

bool SdlDriver::RenderText(std::string_view utf8, const drv::TextStyle& style, int& width, int& height,
                           std::vector<std::uint8_t>& mask, std::string& faceUsed) {
  const OpenFont& open = FontFor(style);
  if (!open.font || utf8.empty()) return false;
  // Blended in opaque white: the alpha of each pixel is its coverage.
  SurfacePtr rendered(TTF_RenderUTF8_Blended(open.font.get(), std::string(utf8).c_str(), SDL_Color{255, 255, 255, 255}));
  if (!rendered) return false;
  SurfacePtr argb(SDL_ConvertSurfaceFormat(rendered.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb) return false;
  width = argb->w;
  height = argb->h;
  mask.resize(static_cast<std::size_t>(width) * height);
  const auto* base = static_cast<const std::uint8_t*>(argb->pixels);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(base + static_cast<std::size_t>(y) * argb->pitch);
    for (int x = 0; x < width; ++x) mask[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(row[x] >> 24);
  }
  faceUsed = open.file;
  return true;
}

}  // namespace sdldrv
