// The text label: SDL_ttf renders the text, fontconfig chooses the face.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "platform/common/picture_scale.h"
#include "platform/images.h"

using platcommon::Premultiply;

namespace {
// Lets unique_ptr free a surface on every way out of a scope, so the early returns in Render need
// no clean-up of their own.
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

// An empty File means no face was found. Bold and Italic describe the matched file, not the
// request, so that Font can tell which styles are still to be drawn.
struct Face {
  std::string File;
  int Index = 0;
  bool Bold = false, Italic = false;  // what the face itself has
};

// The installed face nearest to the family and style, as the system's font configuration
// ranks them; remembered per request, since a lookup costs milliseconds.
const Face& ResolveFace(const std::string& family, bool bold, bool italic) {
  // Entries are never erased and map nodes do not move, so the returned reference stays good as
  // later lookups add faces. A failed lookup is stored too, as a Face with an empty File, and is
  // not tried again.
  static std::map<std::tuple<std::string, bool, bool>, Face> cache;
  const auto key = std::make_tuple(family, bold, italic);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  Face face;
  if (FcInit()) {
    PatternPtr pattern(FcPatternCreate());
    if (pattern) {
      FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
      FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
      FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
      FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
      // The match needs both substitutions done first: the configuration's rules, then defaults
      // for whatever is still unset.
      FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
      FcDefaultSubstitute(pattern.get());
      FcResult result = FcResultNoMatch;
      PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
      FcChar8* file = nullptr;
      // The string belongs to the match pattern, so it is copied into the face before that pattern
      // is destroyed.
      if (match && FcPatternGetString(match.get(), FC_FILE, 0, &file) == FcResultMatch) {
        face.File = reinterpret_cast<const char*>(file);
        int value = 0;
        if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &value) == FcResultMatch) face.Index = value;
        // A semi-bold face already counts as bold, which keeps Font from thickening it a second
        // time.
        if (FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &value) == FcResultMatch)
          face.Bold = value >= FC_WEIGHT_DEMIBOLD;
        if (FcPatternGetInteger(match.get(), FC_SLANT, 0, &value) == FcResultMatch)
          face.Italic = value != FC_SLANT_ROMAN;
      }
    }
  }
  return cache.emplace(key, std::move(face)).first->second;
}

// The first outcome is kept for the whole run: after a failed start, every label goes without
// text.
bool TextEngineReady() {
  static const bool ready = TTF_WasInit() > 0 || TTF_Init() == 0;
  return ready;
}
}  // namespace

// ---- TLabel ----------------------------------------------------------------------------

struct TLabel::Impl {
  // The open font and what it was opened for.
  FontPtr font;
  std::string fontName;
  int fontSize = 0;
  TFontStyles fontStyle = 0;
  // Tells "not opened yet" from "tried and failed", so a font that cannot be opened is not looked
  // up again at every paint.
  bool fontTried = false;
  std::string fontFile;
  // The rendered text, premultiplied ARGB, and what it was rendered from.
  std::vector<std::uint32_t> text;
  int textW = 0, textH = 0;
  std::string textCaption;
  TColor textColor = 0;
  bool textValid = false;

  // Returns the open font for these settings, or null. The pointer stays owned here and dies at
  // the next call with another name, size or style.
  TTF_Font* Font(const TFont& f) {
    if (fontTried && f.Name == fontName && f.Size == fontSize && f.Style == fontStyle) return font.get();
    font.reset();
    // Same caption and colour would otherwise pass for current in Render, though drawn with the
    // old font.
    textValid = false;
    fontTried = true;
    fontName = f.Name;
    fontSize = f.Size;
    fontStyle = f.Style;
    fontFile.clear();
    if (f.Size <= 0 || !TextEngineReady()) return nullptr;
    const bool bold = (f.Style & fsBold) != 0, italic = (f.Style & fsItalic) != 0;
    const Face& face = ResolveFace(f.Name, bold, italic);
    if (face.File.empty()) return nullptr;
    // Points at 96 pixels per inch, as on the desktop the sizes were chosen for.
    font.reset(TTF_OpenFontIndexDPI(face.File.c_str(), f.Size, face.Index, 96, 96));
    if (!font) return nullptr;
    fontFile = face.File;
    // A face without the style gets it drawn by the engine.
    int style = TTF_STYLE_NORMAL;
    if (bold && !face.Bold) style |= TTF_STYLE_BOLD;
    if (italic && !face.Italic) style |= TTF_STYLE_ITALIC;
    TTF_SetFontStyle(font.get(), style);
    return font.get();
  }

  void Render(const std::string& caption, const TFont& f) {
    // Must come before the test below, since a font change clears textValid.
    TTF_Font* ttf = Font(f);
    if (textValid && caption == textCaption && f.Color == textColor) return;
    // Set before the work, so an empty or failed result is also remembered, with zero size, until
    // the caption, colour or font changes.
    textValid = true;
    textCaption = caption;
    textColor = f.Color;
    text.clear();
    textW = textH = 0;
    if (ttf == nullptr || caption.empty()) return;
    // Red sits in the lowest byte: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
    const SDL_Color color = {static_cast<Uint8>(f.Color & 0xFF), static_cast<Uint8>((f.Color >> 8) & 0xFF),
                             static_cast<Uint8>((f.Color >> 16) & 0xFF), 255};
    SurfacePtr rendered(TTF_RenderUTF8_Blended(ttf, caption.c_str(), color));
    if (!rendered) return;
    SurfacePtr argb(SDL_ConvertSurfaceFormat(rendered.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb) return;
    textW = argb->w;
    textH = argb->h;
    text.resize(static_cast<std::size_t>(textW) * textH);
    const auto* base = static_cast<const unsigned char*>(argb->pixels);
    for (int y = 0; y < textH; ++y) {
      // Pitch counts bytes and may include padding, while text is packed. With width 3 and pitch
      // 16, row 1 is read from byte 16 and written from index 3.
      const auto* row = reinterpret_cast<const std::uint32_t*>(base + std::size_t(y) * argb->pitch);
      std::transform(row, row + textW, text.begin() + std::ptrdiff_t(y) * textW, Premultiply);
    }
  }
};

TLabel::TLabel(TForm* parent) : TControl(parent), impl_(std::make_unique<Impl>()) {}

TLabel::~TLabel() = default;

// Measuring renders the text in full; a Paint that follows with nothing changed reuses those
// pixels.
int TLabel::TextWidth() {
  impl_->Render(Caption, Font);
  return impl_->textW;
}

int TLabel::TextHeight() {
  impl_->Render(Caption, Font);
  return impl_->textH;
}

// Opens the font if needed, without rendering; empty when none could be opened.
std::string TLabel::FontFile() {
  impl_->Font(Font);
  return impl_->fontFile;
}

void TLabel::Paint(TBitmap& surface) {
  impl_->Render(Caption, Font);
  platcommon::PaintLabel(*this, surface, impl_->text.empty() ? nullptr : impl_->text.data(),
                         impl_->textW, impl_->textH);
}
