// PNG decoding through SDL_image, the picture control's scaling, and text through SDL_ttf
// with fontconfig choosing the face.
#include "platform/images.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

namespace {
// This and the three deleters below tie C library handles to unique_ptr, so the early returns in
// the loaders release what they opened; unique_ptr skips the call for a null handle.
struct RWopsClose {
  void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
using RWopsPtr = std::unique_ptr<SDL_RWops, RWopsClose>;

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

// ---- PNG -------------------------------------------------------------------------------

// Signature, then the IHDR chunk: length 13, type, width and height (big-endian).
constexpr std::size_t PngHeaderSize = 8 + 4 + 4 + 8;
constexpr unsigned char PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 00 00 01 00
// gives 256. The caller must have checked that four bytes are there.
std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// True when the bytes open a PNG whose declared size is within the limits. The decoder
// allocates its whole picture from these two numbers, so they are vetted first.
bool HeaderAcceptable(const unsigned char* h, std::size_t n) {
  // The length test comes first: the reads below go up to offset 23 and rely on it.
  if (n < PngHeaderSize || std::memcmp(h, PngSignature, sizeof PngSignature) != 0) return false;
  if (BigEndian32(h + 8) != 13 || std::memcmp(h + 12, "IHDR", 4) != 0) return false;
  const std::uint32_t w = BigEndian32(h + 16), ht = BigEndian32(h + 20);
  if (w == 0 || ht == 0) return false;
  // Compared unsigned, so a declared side of 2^31 or more is refused instead of turning negative.
  if (w > static_cast<std::uint32_t>(TPngImage::MaxSide) ||
      ht > static_cast<std::uint32_t>(TPngImage::MaxSide))
    return false;
  // Two sides that each pass can still give too large an area; the 64-bit product cannot wrap.
  return static_cast<std::int64_t>(w) * ht <= TPngImage::MaxPixels;
}

// Decodes the PNG at the stream's current position into straight-alpha ARGB words.
bool Decode(SDL_RWops* rw, int& width, int& height, std::vector<std::uint32_t>& pixels) {
  // The decoder leaves the stream open; closing it stays with the caller. All failure returns come
  // before the outputs are touched.
  SurfacePtr decoded(IMG_LoadPNG_RW(rw));
  if (!decoded) return false;
  // One known layout, whatever the PNG held (palette, grey, RGB); a picture without alpha becomes
  // fully opaque.
  SurfacePtr argb(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb) return false;
  // Freed before the copy is allocated, so no more than two whole pictures are held at once.
  decoded.reset();
  const int w = argb->w, h = argb->h;
  if (w <= 0 || h <= 0) return false;
  pixels.resize(static_cast<std::size_t>(w) * h);
  const auto* base = static_cast<const unsigned char*>(argb->pixels);
  for (int y = 0; y < h; ++y) {
    // Surface rows may be padded to pitch bytes, while the vector's rows are tightly packed, so
    // one copy of the whole block would not do.
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * w, base + std::size_t(y) * argb->pitch,
                static_cast<std::size_t>(w) * 4);
  }
  width = w;
  height = h;
  return true;
}

// ---- resampling --------------------------------------------------------------------------

// Box-filter weights from n source samples to m destination samples: destination d
// covers source [d * n / m, (d + 1) * n / m) and averages what it covers. Shrinking
// thus keeps thin lines as dimmer lines instead of dropping them.
struct TTaps {
  // Destination d reads Count[d] samples from First[d] on; its weights start at Weight[Offset[d]].
  std::vector<int> First, Count;
  std::vector<float> Weight;  // Count[d] weights per d, one after another
  std::vector<int> Offset;
};

// From 5 samples to 2 the step is 2.5: destination 0 takes samples 0, 1, 2 with weights 0.4, 0.4,
// 0.2, and destination 1 takes 2, 3, 4 with 0.2, 0.4, 0.4. When enlarging, a destination that lies
// inside one sample just repeats it. Both n and m must be above 0.
TTaps BoxTaps(int n, int m) {
  TTaps t;
  t.First.resize(m);
  t.Count.resize(m);
  t.Offset.resize(m);
  const double step = static_cast<double>(n) / m;
  for (int d = 0; d < m; ++d) {
    const double a = d * step, b = (d + 1) * step;
    int first = static_cast<int>(a);
    // Rounding can put b a hair above n, where ceil would name a sample past the end; the next
    // line keeps at least one sample per destination.
    int last = std::min(n - 1, static_cast<int>(std::ceil(b)) - 1);
    if (last < first) last = first;
    t.First[d] = first;
    t.Count[d] = last - first + 1;
    t.Offset[d] = static_cast<int>(t.Weight.size());
    for (int s = first; s <= last; ++s) {
      const double lo = std::max(a, static_cast<double>(s));
      const double hi = std::min(b, static_cast<double>(s + 1));
      // The overlap divided by the step makes the weights of one destination add up to 1, apart
      // from rounding, so a flat colour keeps its value.
      t.Weight.push_back(static_cast<float>(std::max(0.0, hi - lo) / step));
    }
  }
  return t;
}

// Scales each colour channel by alpha, rounded to nearest: channel 200 at alpha 128 gives (25600 +
// 127) / 255 = 100. No colour channel ends up above alpha, which Blend's sum relies on.
std::uint32_t Premultiply(std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 255) return p;
  const auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
}

// The picture scaled to w x h, premultiplied.
void Resample(const TPngImage& src, int w, int h, std::vector<std::uint32_t>& out) {
  const int sw = src.Width(), sh = src.Height();
  out.resize(static_cast<std::size_t>(w) * h);
  // At its own size the picture skips the filter, so its pixels stay exact and are only
  // premultiplied.
  if (sw == w && sh == h) {
    for (int y = 0; y < h; ++y) {
      const std::uint32_t* row = src.ScanLine(y);
      std::transform(row, row + w, out.begin() + std::ptrdiff_t(y) * w, Premultiply);
    }
    return;
  }
  // Filtering columns and rows separately costs far less than summing a whole box for each pixel.
  // The intermediate picture is w wide but still sh high, and stays in floats so that rounding
  // happens only once.
  const TTaps tx = BoxTaps(sw, w), ty = BoxTaps(sh, h);
  // Horizontal pass into floats (channels a, r, g, b), then vertical.
  std::vector<float> mid(static_cast<std::size_t>(w) * sh * 4);
  for (int y = 0; y < sh; ++y) {
    const std::uint32_t* row = src.ScanLine(y);
    float* m = mid.data() + static_cast<std::size_t>(y) * w * 4;
    for (int d = 0; d < w; ++d) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < tx.Count[d]; ++k) {
        // Premultiplied before averaging, so the hidden colour of transparent pixels cannot bleed
        // in: opaque red beside transparent white averages to half-transparent red, not pink.
        const std::uint32_t p = Premultiply(row[tx.First[d] + k]);
        const float wt = tx.Weight[tx.Offset[d] + k];
        acc[0] += wt * float(p >> 24);
        acc[1] += wt * float((p >> 16) & 0xFF);
        acc[2] += wt * float((p >> 8) & 0xFF);
        acc[3] += wt * float(p & 0xFF);
      }
      std::copy(acc, acc + 4, m + d * 4);
    }
  }
  // Rounds to nearest and keeps the result within 8 bits; a larger value would spill into the
  // neighbouring channel when the word is put together.
  const auto channel = [](float v) {
    return static_cast<std::uint32_t>(std::clamp(static_cast<int>(std::nearbyint(v)), 0, 255));
  };
  for (int d = 0; d < h; ++d) {
    std::uint32_t* o = out.data() + static_cast<std::size_t>(d) * w;
    for (int x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < ty.Count[d]; ++k) {
        // Steps down column x of the intermediate picture, one row per weight.
        const float* m = mid.data() + (static_cast<std::size_t>(ty.First[d] + k) * w + x) * 4;
        const float wt = ty.Weight[ty.Offset[d] + k];
        for (int c = 0; c < 4; ++c) acc[c] += wt * m[c];
      }
      o[x] = (channel(acc[0]) << 24) | (channel(acc[1]) << 16) | (channel(acc[2]) << 8) |
             channel(acc[3]);
    }
  }
}

// Draws premultiplied ARGB pixels (w x h) with their top-left at (x, y) onto the surface,
// limited to the clip rectangle.
void Blend(TBitmap& surface, const std::uint32_t* src, int w, int h, int x, int y, TRect clip) {
  // Narrows the caller's rectangle to what surface and picture share. A picture 50 wide at x = -10
  // on a surface 100 wide covers columns 0 to 39, provided the clip allows them.
  clip.Left = std::max({clip.Left, 0, x});
  clip.Top = std::max({clip.Top, 0, y});
  clip.Right = std::min({clip.Right, surface.Width(), x + w});
  clip.Bottom = std::min({clip.Bottom, surface.Height(), y + h});
  if (clip.Left >= clip.Right || clip.Top >= clip.Bottom) return;
  for (int row = clip.Top; row < clip.Bottom; ++row) {
    std::uint32_t* dst = surface.ScanLine(row);
    // Shifted so that surface columns index the source directly: with x = -10, column 0 reads
    // source pixel 10.
    const std::uint32_t* s = src + static_cast<std::size_t>(row - y) * w - x;
    for (int col = clip.Left; col < clip.Right; ++col) {
      const std::uint32_t p = s[col];
      const std::uint32_t a = p >> 24;
      if (a == 255) {
        // The mask drops alpha, since a bitmap's top byte must stay 0.
        dst[col] = p & 0xFFFFFF;
      } else if (a != 0) {
        const std::uint32_t q = dst[col], keep = 255 - a;
        // The source is already scaled by alpha, so only the destination is weighted: source 128
        // at alpha 128 over 200 gives 128 + (200 * 127 + 127) / 255 = 228. The cap keeps a channel
        // from carrying into the next.
        const auto mix = [&](int shift) {
          const std::uint32_t v = ((p >> shift) & 0xFF) + (((q >> shift) & 0xFF) * keep + 127) / 255;
          return std::min<std::uint32_t>(v, 255) << shift;
        };
        dst[col] = mix(16) | mix(8) | mix(0);
      }
    }
  }
}

// ---- fonts -----------------------------------------------------------------------------

struct TFace {
  // Empty when no face was found, which TLabel takes as having no font.
  std::string File;
  int Index = 0;
  bool Bold = false, Italic = false;  // what the face itself has
};

// The installed face nearest to the family and style, as the system's font configuration
// ranks them; remembered per request, since a lookup costs milliseconds.
const TFace& ResolveFace(const std::string& family, bool bold, bool italic) {
  // Failed lookups are remembered too, as a face with an empty File. Map entries do not move on
  // later insertions, so the returned references stay valid. There is no lock: calls must come
  // from one thread.
  static std::map<std::tuple<std::string, bool, bool>, TFace> cache;
  const auto key = std::make_tuple(family, bold, italic);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  TFace face;
  if (FcInit()) {
    PatternPtr pattern(FcPatternCreate());
    if (pattern) {
      FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
      FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
      FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
      FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
      // Matching needs both substitutions first: the configuration's rules (aliases, for example),
      // then defaults for whatever is still unset.
      FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
      FcDefaultSubstitute(pattern.get());
      FcResult result = FcResultNoMatch;
      PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
      FcChar8* file = nullptr;
      if (match && FcPatternGetString(match.get(), FC_FILE, 0, &file) == FcResultMatch) {
        // The string belongs to the match pattern, so it is copied before that is destroyed.
        face.File = reinterpret_cast<const char*>(file);
        int value = 0;
        if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &value) == FcResultMatch) face.Index = value;
        // Records what the match really has, which may differ from the request; TLabel's Font adds
        // the missing style from this.
        if (FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &value) == FcResultMatch)
          face.Bold = value >= FC_WEIGHT_DEMIBOLD;
        if (FcPatternGetInteger(match.get(), FC_SLANT, 0, &value) == FcResultMatch)
          face.Italic = value != FC_SLANT_ROMAN;
      }
    }
  }
  return cache.emplace(key, std::move(face)).first->second;
}

// Starts SDL_ttf at first need unless it is already running. The result is kept for the whole
// process, so a failed start is not tried again.
bool TextEngineReady() {
  static const bool ready = TTF_WasInit() > 0 || TTF_Init() == 0;
  return ready;
}
}  // namespace

// ---- TPngImage ---------------------------------------------------------------------------

void TPngImage::Clear() {
  width_ = height_ = 0;
  pixels_.clear();
  // clear alone would keep the capacity; this asks for the memory to be given back.
  pixels_.shrink_to_fit();
}

bool TPngImage::LoadFromStream(const TResourceStream& stream) {
  // Cleared before any check, so a failed load leaves an empty picture, not the previous one.
  Clear();
  if (stream.Memory() == nullptr || !HeaderAcceptable(stream.Memory(), stream.Size())) return false;
  // SDL takes the length as an int, hence the cap. The bytes are read in place, not copied, so
  // they must outlive rw.
  RWopsPtr rw(SDL_RWFromConstMem(stream.Memory(), static_cast<int>(std::min<std::size_t>(
                                                      stream.Size(), SDL_MAX_SINT32))));
  if (!rw || !Decode(rw.get(), width_, height_, pixels_)) {
    Clear();
    return false;
  }
  return true;
}

bool TPngImage::LoadFromFile(const std::string& path) {
  Clear();
  RWopsPtr rw(SDL_RWFromFile(path.c_str(), "rb"));
  if (!rw) return false;
  unsigned char header[PngHeaderSize];
  // The check uses up the first 24 bytes, and Decode starts at the current position, so the stream
  // has to be rewound. A file shorter than that fails here.
  if (SDL_RWread(rw.get(), header, 1, sizeof header) != sizeof header ||
      !HeaderAcceptable(header, sizeof header) || SDL_RWseek(rw.get(), 0, RW_SEEK_SET) != 0) {
    return false;
  }
  if (!Decode(rw.get(), width_, height_, pixels_)) {
    Clear();
    return false;
  }
  return true;
}

// A missing or undecodable resource is passed over silently, and the form's icon is left as it
// was.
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
      // Written as bytes, the order holds on any host: the word 0x80112233 becomes 11 22 33 80.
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
  // Sets the bounds at once, so they are right before the first paint; Paint fits them again to
  // follow later size changes.
  if (align_ == TAlign::alClient) BoundsRect = {0, 0, Parent()->ClientWidth(), Parent()->ClientHeight()};
}

void TImage::SetPicture(const TPngImage& png) {
  picture_ = png;
  scaled_.clear();
  // No real destination is 0 wide, so the next Paint resamples even when the new picture comes out
  // at the same size as the old one.
  scaledW_ = scaledH_ = 0;
  Invalidate();
}

TRect TImage::DestRect() const {
  const int pw = picture_.Width(), ph = picture_.Height();
  const int bw = std::max(BoundsRect.Width(), 0), bh = std::max(BoundsRect.Height(), 0);
  if (picture_.Empty() || bw == 0 || bh == 0) return {BoundsRect.Left, BoundsRect.Top, BoundsRect.Left, BoundsRect.Top};
  int w = pw, h = ph;
  // Proportional alone only shrinks a picture that does not fit; with Stretch it also enlarges.
  // Stretch alone fills the box and ignores the aspect ratio. With neither, the picture keeps its
  // size and may reach beyond the box, where Paint clips it.
  if (Stretch || (Proportional && (pw > bw || ph > bh))) {
    if (!Proportional) {
      w = bw;
      // Compares pw / ph with bw / bh by cross-multiplying in 64 bits. A 400 x 100 picture in a
      // 200 x 200 box gives 80000 >= 20000, so it becomes 200 wide and 200 * 100 / 400 = 50 high.
      h = bh;
    } else if (std::int64_t{pw} * bh >= std::int64_t{ph} * bw) {
      // Relatively wider than the box: full width, height rounded down so it fits.
      w = bw;
      // A very flat picture would round down to nothing: 1000 x 1 in a box 100 wide gives 0,
      // raised to 1.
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
  if (dest.Width() <= 0 || dest.Height() <= 0) return;
  // Only a change of size needs a new resample; a picture that merely moved is blended from the
  // kept copy.
  if (dest.Width() != scaledW_ || dest.Height() != scaledH_) {
    Resample(picture_, dest.Width(), dest.Height(), scaled_);
    scaledW_ = dest.Width();
    scaledH_ = dest.Height();
  }
  Blend(surface, scaled_.data(), scaledW_, scaledH_, dest.Left, dest.Top, BoundsRect);
}

// ---- TLabel ----------------------------------------------------------------------------

struct TLabel::Impl {
  // The open font and what it was opened for.
  FontPtr font;
  std::string fontName;
  int fontSize = 0;
  TFontStyles fontStyle = 0;
  // Set even when opening fails, so a font that cannot be had is not looked up again at each
  // paint.
  bool fontTried = false;
  std::string fontFile;
  // The rendered text, premultiplied ARGB, and what it was rendered from.
  std::vector<std::uint32_t> text;
  int textW = 0, textH = 0;
  std::string textCaption;
  TColor textColor = 0;
  // True also for an empty result, such as an empty caption or a failed rendering.
  bool textValid = false;

  // Returns the kept font while name, size and style are unchanged, null included if opening it
  // failed. The pointer stays owned here and is good until the next change of font.
  TTF_Font* Font(const TFont& f) {
    if (fontTried && f.Name == fontName && f.Size == fontSize && f.Style == fontStyle) return font.get();
    font.reset();
    // The kept text was drawn with the font just closed, so Render must draw it again.
    textValid = false;
    fontTried = true;
    fontName = f.Name;
    fontSize = f.Size;
    fontStyle = f.Style;
    fontFile.clear();
    if (f.Size <= 0 || !TextEngineReady()) return nullptr;
    const bool bold = (f.Style & fsBold) != 0, italic = (f.Style & fsItalic) != 0;
    const TFace& face = ResolveFace(f.Name, bold, italic);
    if (face.File.empty()) return nullptr;
    // Points at 96 pixels per inch, as on the desktop the sizes were chosen for.
    font.reset(TTF_OpenFontIndexDPI(face.File.c_str(), f.Size, face.Index, 96, 96));
    if (!font) return nullptr;
    fontFile = face.File;
    // A face without the style gets it drawn by the engine.
    int style = TTF_STYLE_NORMAL;
    // Only what the face lacks is added; emboldening a face that is already bold would thicken it
    // twice.
    if (bold && !face.Bold) style |= TTF_STYLE_BOLD;
    if (italic && !face.Italic) style |= TTF_STYLE_ITALIC;
    TTF_SetFontStyle(font.get(), style);
    return font.get();
  }

  void Render(const std::string& caption, const TFont& f) {
    // Must come before the test below, because a change of font clears textValid.
    TTF_Font* ttf = Font(f);
    if (textValid && caption == textCaption && f.Color == textColor) return;
    // Marked before the work is done, so a failure is kept as empty text and not repeated until
    // caption, colour or font changes.
    textValid = true;
    textCaption = caption;
    textColor = f.Color;
    text.clear();
    textW = textH = 0;
    if (ttf == nullptr || caption.empty()) return;
    // TColor has red in its lowest byte: 0x0000FF is pure red.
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
      const auto* row = reinterpret_cast<const std::uint32_t*>(base + std::size_t(y) * argb->pitch);
      // The rendered glyphs have straight alpha, while Blend expects premultiplied pixels.
      std::transform(row, row + textW, text.begin() + std::ptrdiff_t(y) * textW, Premultiply);
    }
  }
};

TLabel::TLabel(TForm* parent) : TControl(parent), impl_(std::make_unique<Impl>()) {}

// Defined here because destroying impl_ needs the complete Impl.
TLabel::~TLabel() = default;

// Measures by rendering, so the width is that of the pixels Paint will draw, and Paint reuses them
// if nothing changes. 0 when there is no font or no caption.
int TLabel::TextWidth() {
  impl_->Render(Caption, Font);
  return impl_->textW;
}

int TLabel::TextHeight() {
  impl_->Render(Caption, Font);
  return impl_->textH;
}

// Opens the font if need be, so the answer fits the current Font even before the first paint;
// empty when none could be opened.
std::string TLabel::FontFile() {
  impl_->Font(Font);
  return impl_->fontFile;
}

void TLabel::Paint(TBitmap& surface) {
  impl_->Render(Caption, Font);
  // Done before the background is filled, so the fill has the size of the current text. An empty
  // caption shrinks the box to nothing.
  if (AutoSize) {
    BoundsRect.Right = BoundsRect.Left + impl_->textW;
    BoundsRect.Bottom = BoundsRect.Top + impl_->textH;
  }
  const TRect box = BoundsRect;
  if (!Transparent) {
    // The form's other drawing shares this canvas, so the brush colour is put back afterwards.
    const TColor saved = surface.Canvas().Brush.Color;
    surface.Canvas().Brush.Color = Color;
    surface.Canvas().FillRect(box);
    surface.Canvas().Brush.Color = saved;
  }
  // Comes after the fill: a label of fixed size without text still shows its background.
  if (impl_->text.empty()) return;
  int x = box.Left;
  if (Alignment == TAlignment::taCenter) {
    // Text 40 wide in a box of 100 starts 30 in. Text wider than the box gets a negative offset,
    // and Blend cuts it at both ends.
    x = box.Left + (box.Width() - impl_->textW) / 2;
  } else if (Alignment == TAlignment::taRightJustify) {
    x = box.Right - impl_->textW;
  }
  Blend(surface, impl_->text.data(), impl_->textW, impl_->textH, x, box.Top, box);
}
