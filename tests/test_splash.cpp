// The splash window, the PNG image it loads, the picture control that scales it and the
// label that draws its title line.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/images.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "splash/uSplash.h"

// The system's font configuration loses a few hundred bytes while it parses its
// configuration files, once per process, out of reach of any caller; the leak checker of
// the sanitizer builds is told to pass over that library's own blocks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

struct TSplashFormAccess {
  static TImage& Image(TSplashForm& f) { return *f.FImage; }
  static TLabel& Label(TSplashForm& f) { return *f.FLblTitle; }
  static TTimer& Timer(TSplashForm& f) { return *f.FTimer; }
};

namespace {
using Bytes = std::vector<unsigned char>;
using Access = TSplashFormAccess;

// ---- building PNG data ---------------------------------------------------------------

std::uint32_t Crc32(const unsigned char* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void PutBE32(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data) {
  PutBE32(out, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBE32(out, Crc32(body.data(), body.size()));
}

// A well-formed PNG start for a w x h RGB picture whose image data ends after a few
// bytes: a decoder that trusts the header sizes its picture first and fails later.
Bytes ClaimingPng(std::uint32_t w, std::uint32_t h) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  PutBE32(ihdr, w);
  PutBE32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  PutChunk(out, "IHDR", ihdr);
  PutChunk(out, "IDAT", {0x78, 0x9C, 0x63, 0x60});
  PutChunk(out, "IEND", {});
  return out;
}

Bytes ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Encodes a picture through SDL_image; pixel(x, y) gives 0xAARRGGBB.
Bytes EncodePng(int w, int h, const std::function<std::uint32_t(int, int)>& pixel) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return {};
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < w; ++x) row[x] = pixel(x, y);
  }
  const auto path = std::filesystem::temp_directory_path() /
                    ("kalvern-test-" + std::to_string(getpid()) + ".png");
  const int rc = IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  Bytes b = rc == 0 ? ReadFile(path) : Bytes{};
  std::filesystem::remove(path);
  return b;
}

std::uint32_t Noise(int x, int y) {
  std::uint32_t v = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return 0xFF000000u | (v & 0xFFFFFF);
}

// ---- allocation watch ------------------------------------------------------------------

// Records the largest single request made through SDL's allocator (the decoder allocates
// its picture there) while alive; every call is passed on to the allocator in place.
class AllocWatch {
 public:
  AllocWatch() {
    SDL_GetMemoryFunctions(&m_, &c_, &r_, &f_);
    largest_ = 0;
    SDL_SetMemoryFunctions(Malloc, Calloc, Realloc, Free);
  }
  ~AllocWatch() { SDL_SetMemoryFunctions(m_, c_, r_, f_); }
  AllocWatch(const AllocWatch&) = delete;
  AllocWatch& operator=(const AllocWatch&) = delete;
  std::size_t Largest() const { return largest_; }

 private:
  static void Note(std::size_t n) {
    std::size_t cur = largest_.load();
    while (n > cur && !largest_.compare_exchange_weak(cur, n)) {
    }
  }
  static void* Malloc(std::size_t n) {
    Note(n);
    return m_(n);
  }
  static void* Calloc(std::size_t n, std::size_t size) {
    Note(n * size);
    return c_(n, size);
  }
  static void* Realloc(void* p, std::size_t n) {
    Note(n);
    return r_(p, n);
  }
  static void Free(void* p) { f_(p); }

  static inline SDL_malloc_func m_ = nullptr;
  static inline SDL_calloc_func c_ = nullptr;
  static inline SDL_realloc_func r_ = nullptr;
  static inline SDL_free_func f_ = nullptr;
  static inline std::atomic<std::size_t> largest_{0};
};

// ---- the picture beside the executable --------------------------------------------------

// Gives a test the file "splash.png" beside the test executable, which test processes
// running side by side would otherwise share: an exclusive lock is held for the test's
// life, and the file is removed at both ends.
class PictureBesideExe {
 public:
  PictureBesideExe() : dir_(ExtractFilePath(ParamStr0())), path_(dir_ / "splash.png") {
    lockFd_ = ::open((dir_ / "splash-test.lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lockFd_ >= 0) ::flock(lockFd_, LOCK_EX);
    std::filesystem::remove(path_);
  }
  ~PictureBesideExe() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock
  }
  PictureBesideExe(const PictureBesideExe&) = delete;
  PictureBesideExe& operator=(const PictureBesideExe&) = delete;
  void Write(const Bytes& b) const { WriteFile(path_, b); }

 private:
  std::filesystem::path dir_, path_;
  int lockFd_ = -1;
};

// Hides the embedded resources for the test's life.
struct NoResources {
  NoResources() { platform_testing::SetResourcesHidden(true); }
  ~NoResources() { platform_testing::SetResourcesHidden(false); }
};

// The splash's controls painted onto a black 960 x 540 surface, as the form paints them.
void PaintControls(TSplashForm& f, TBitmap& surface) {
  surface.SetSize(960, 540);
  for (int y = 0; y < 540; ++y) std::fill_n(surface.ScanLine(y), 960, 0u);
  for (TControl* c : f.Controls()) c->Paint(surface);
}

bool SamePicture(const TPngImage& a, const TPngImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + a.Width(), b.ScanLine(y))) return false;
  return true;
}

// ---- the embedded resources ------------------------------------------------------------

TEST(ResourcesEmbedded, ArtworkIsAnOpaqueRgbPngOfTheSplashSize) {
  const TResourceEntry* res = FindResourceW("SPLASH_IMG");
  ASSERT_NE(res, nullptr) << "the build embeds resources/splash.png";
  const unsigned char* h = res->Begin;
  ASSERT_GE(res->End - res->Begin, 33);
  // IHDR: width, height, bit depth 8, colour type 2 (RGB, no alpha), interlace 0.
  const auto be32 = [](const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  };
  EXPECT_EQ(be32(h + 16), 1672u);
  EXPECT_EQ(be32(h + 20), 941u);
  EXPECT_EQ(h[24], 8);
  EXPECT_EQ(h[25], 2);
  EXPECT_EQ(h[28], 0);
  TPngImage png;
  EXPECT_TRUE(png.LoadFromStream(TResourceStream(*res)));
  EXPECT_EQ(png.Width(), 1672);
  // Not a black picture: the artwork was drawn.
  int lit = 0;
  for (int y = 0; y < png.Height(); y += 7)
    for (int x = 0; x < png.Width(); x += 7) lit += (png.ScanLine(y)[x] & 0xFFFFFF) > 0x202020;
  EXPECT_GT(lit, 200);
}

TEST(ResourcesEmbedded, IconDecodesWithTransparentCorners) {
  const TResourceEntry* res = FindResourceW("ICON");
  ASSERT_NE(res, nullptr);
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(*res)));
  EXPECT_EQ(png.Width(), 64);
  EXPECT_EQ(png.Height(), 64);
  EXPECT_EQ(png.ScanLine(0)[0] >> 24, 0u);
  EXPECT_EQ(png.ScanLine(32)[32] >> 24, 255u);
}

TEST(ResourcesEmbedded, HiddenResourcesAreNotFound) {
  NoResources hidden;
  EXPECT_EQ(FindResourceW("SPLASH_IMG"), nullptr);
  EXPECT_EQ(FindResourceW("ICON"), nullptr);
}

// ---- TPngImage -------------------------------------------------------------------------

TEST(ResourcesPng, DecodesColoursAndAlpha) {
  const std::uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0x800000FF, 0x00FFFFFF};
  const Bytes b = EncodePng(2, 2, [&](int x, int y) { return colours[y * 2 + x]; });
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
  ASSERT_EQ(png.Width(), 2);
  ASSERT_EQ(png.Height(), 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(png.ScanLine(i / 2)[i % 2], colours[i]) << i;
}

struct BadPngCase {
  const char* name;
  std::function<Bytes()> make;
};

std::vector<BadPngCase> BadPngCases() {
  const auto good = [] { return EncodePng(200, 120, Noise); };
  return {
      {"empty", [] { return Bytes{}; }},
      {"not a PNG", [] { return Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}; }},
      {"a BMP", [] {
         Bytes b(40, 0);
         b[0] = 'B';
         b[1] = 'M';
         return b;
       }},
      {"cut inside the header", [=] {
         Bytes b = good();
         b.resize(20);
         return b;
       }},
      {"cut in the image data", [=] {
         Bytes b = good();
         b.resize(b.size() / 2);
         return b;
       }},
      {"image data damaged", [=] {
         Bytes b = good();
         for (std::size_t i = b.size() / 2; i < b.size() / 2 + 64; ++i) b[i] ^= 0x5A;
         return b;
       }},
      {"zero width", [] { return ClaimingPng(0, 10); }},
      {"both sides enormous", [] { return ClaimingPng(100000, 100000); }},
      {"one side too long", [] { return ClaimingPng(TPngImage::MaxSide + 1, 16); }},
      {"sides allowed, too many pixels", [] { return ClaimingPng(8193, 8192); }},
      {"wider than a 32-bit int", [] { return ClaimingPng(0x80000000u, 1); }},
  };
}

TEST(ResourcesPng, BadDataLeavesTheImageEmptyAndAllocatesLittle) {
  const auto dir = std::filesystem::temp_directory_path();
  const auto file = dir / ("kalvern-bad-" + std::to_string(getpid()) + ".png");
  for (const BadPngCase& c : BadPngCases()) {
    SCOPED_TRACE(c.name);
    const Bytes b = c.make();
    WriteFile(file, b);
    TPngImage png;
    AllocWatch watch;
    EXPECT_FALSE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
    EXPECT_TRUE(png.Empty());
    EXPECT_FALSE(png.LoadFromFile(file.string()));
    EXPECT_TRUE(png.Empty());
    EXPECT_LT(watch.Largest(), std::size_t{8} << 20);
  }
  std::filesystem::remove(file);
}

TEST(ResourcesPng, AllocationWatchSeesADecoderThatTrustsTheHeader) {
  // The same broken shape as above, small enough to pass the size check: the decoder
  // sizes its 2048 x 2048 picture from the header before failing on the data. So the
  // watch above would see a decoder handed the enormous headers.
  const Bytes b = ClaimingPng(2048, 2048);
  TPngImage png;
  AllocWatch watch;
  EXPECT_FALSE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
  EXPECT_GE(watch.Largest(), std::size_t{2048} * 2048 * 3);
}

TEST(ResourcesPng, LargestAcceptedSideDecodes) {
  const Bytes b = EncodePng(TPngImage::MaxSide, 2, [](int x, int) { return 0xFF000000u | x; });
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
  EXPECT_EQ(png.Width(), TPngImage::MaxSide);
  EXPECT_EQ(png.ScanLine(1)[TPngImage::MaxSide - 1], 0xFF000000u | (TPngImage::MaxSide - 1));
}

TEST(ResourcesPng, FailedLoadClearsAnEarlierPicture) {
  const Bytes good = EncodePng(3, 3, Noise);
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(good.data(), good.size())));
  EXPECT_FALSE(png.LoadFromFile("/nonexistent/splash.png"));
  EXPECT_TRUE(png.Empty());
}

// ---- TImage ----------------------------------------------------------------------------

struct FitCase {
  int pw, ph;  // picture
  int bw, bh;  // box
  bool stretch, proportional;
  int w, h;  // expected destination size, at the box's top-left
};

TEST(ResourcesImage, DestinationKeepsAspectAtTopLeft) {
  const FitCase cases[] = {
      {1672, 941, 960, 540, true, true, 959, 540},  // the splash: one column short
      {16, 9, 960, 540, true, true, 960, 540},      // exact ratio, enlarged
      {4, 2, 8, 8, true, true, 8, 4},               // wide into square: full width
      {2, 4, 8, 8, true, true, 4, 8},               // tall into square: full height
      {3000, 10, 960, 540, true, true, 960, 3},     // extreme strip, rounded down
      {4, 2, 8, 8, true, false, 8, 8},              // stretch alone fills the box
      {4, 2, 8, 8, false, false, 4, 2},             // no stretch: own size
      {4, 2, 8, 8, false, true, 4, 2},              // proportional alone never enlarges
      {20, 10, 8, 8, false, true, 8, 4},            // ... but shrinks what does not fit
  };
  TForm form;
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " in " << c.bw << "x" << c.bh);
    TImage image(&form);
    image.BoundsRect = {5, 7, 5 + c.bw, 7 + c.bh};
    image.Stretch = c.stretch;
    image.Proportional = c.proportional;
    const Bytes b = EncodePng(c.pw, c.ph, Noise);
    TPngImage png;
    ASSERT_TRUE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
    image.SetPicture(png);
    const TRect d = image.DestRect();
    EXPECT_EQ(d.Left, 5);
    EXPECT_EQ(d.Top, 7);
    EXPECT_EQ(d.Width(), c.w);
    EXPECT_EQ(d.Height(), c.h);
  }
}

TEST(ResourcesImage, PaintsScaledPictureAndLeavesTheRestAlone) {
  // Red | blue, 2 x 1, stretched into an 8 x 8 box: 8 x 4 at the top-left, each colour
  // exactly on its half; the rows below keep the background.
  const Bytes b = EncodePng(2, 1, [](int x, int) { return x == 0 ? 0xFFFF0000u : 0xFF0000FFu; });
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
  TForm form;
  TImage image(&form);
  image.BoundsRect = {1, 1, 9, 9};
  image.Stretch = image.Proportional = true;
  image.SetPicture(png);
  TBitmap surface;
  surface.SetSize(10, 10);
  for (int y = 0; y < 10; ++y) std::fill_n(surface.ScanLine(y), 10, 0x123456u);
  image.Paint(surface);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      std::uint32_t want = 0x123456;
      if (x >= 1 && x < 9 && y >= 1 && y < 5) want = x < 5 ? 0xFF0000 : 0x0000FF;
      EXPECT_EQ(surface.ScanLine(y)[x], want) << x << "," << y;
    }
  }
}

TEST(ResourcesImage, ShrinkingAveragesSoThinLinesStay) {
  // A one-pixel white column in a black 4 x 4 picture, halved: the column survives as
  // mid grey rather than vanishing or staying full white.
  const Bytes b = EncodePng(4, 4, [](int x, int) { return x == 1 ? 0xFFFFFFFFu : 0xFF000000u; });
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
  TForm form;
  TImage image(&form);
  image.BoundsRect = {0, 0, 2, 2};
  image.Stretch = image.Proportional = true;
  image.SetPicture(png);
  TBitmap surface;
  surface.SetSize(2, 2);
  image.Paint(surface);
  EXPECT_EQ(surface.ScanLine(0)[0], 0x808080u);
  EXPECT_EQ(surface.ScanLine(1)[1], 0x000000u);
}

TEST(ResourcesImage, TranslucentPixelsBlendOverTheBackground) {
  const Bytes b = EncodePng(2, 1, [](int x, int) { return x == 0 ? 0x80FF0000u : 0x00FFFFFFu; });
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
  TForm form;
  TImage image(&form);
  image.BoundsRect = {0, 0, 2, 1};
  image.SetPicture(png);
  TBitmap surface;
  surface.SetSize(2, 1);
  surface.ScanLine(0)[0] = surface.ScanLine(0)[1] = 0x0000FF;
  image.Paint(surface);
  EXPECT_EQ(surface.ScanLine(0)[0], 0x80007Fu);  // half red over blue
  EXPECT_EQ(surface.ScanLine(0)[1], 0x0000FFu);  // fully transparent: untouched
}

// ---- the splash window -----------------------------------------------------------------

struct TitleCase {
  const char* title;
  const char* version;
  const char* text;
};

TEST(SplashLabel, TitleUpperCasedVersionAsPassed) {
  NoResources hidden;
  const TitleCase cases[] = {
      {"KALVERN", "0.5.5", "KALVERN  -  v0.5.5"},
      {"Kalvern", "0.5.5", "KALVERN  -  v0.5.5"},
      {"kalvern", "1.0-beta", "KALVERN  -  v1.0-beta"},
      {"tube war 2", "rc1", "TUBE WAR 2  -  vrc1"},
      // Only a to z change: the accented letter's bytes pass through untouched.
      {"\xC3\xA9t\xC3\xA9", "x", "\xC3\xA9T\xC3\xA9  -  vx"},
      {"", "", "  -  v"},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.title);
    auto splash = TSplashForm::CreateSplash(c.title, c.version, 3000);
    EXPECT_EQ(Access::Label(*splash).Caption, c.text);
  }
}

TEST(SplashLabel, GeometryFontAndDrawing) {
  NoResources hidden;
  auto splash = TSplashForm::CreateSplash("kalvern", "0.5.5", 3000);
  EXPECT_EQ(splash->ClientWidth(), 960);
  EXPECT_EQ(splash->ClientHeight(), 540);
  TLabel& label = Access::Label(*splash);
  EXPECT_EQ(label.BoundsRect.Left, 20);
  EXPECT_EQ(label.BoundsRect.Top, 489);
  EXPECT_EQ(label.BoundsRect.Width(), 920);
  EXPECT_EQ(label.BoundsRect.Height(), 36);
  EXPECT_EQ(label.Font.Name, "Segoe UI");
  EXPECT_EQ(label.Font.Size, 15);
  EXPECT_EQ(label.Font.Style, fsBold);
  EXPECT_EQ(label.Font.Color, 0x00FFF55Au);
  EXPECT_FALSE(label.AutoSize);
  // Some face stands in for the family when it is missing.
  EXPECT_FALSE(label.FontFile().empty());

  // Drawn on black with nothing else: every lit pixel lies in the label's box, the ink is
  // centred across it and starts near its top, at the size 15 points take at 96 dpi.
  TBitmap surface;
  PaintControls(*splash, surface);
  int left = 960, right = -1, top = 540, bottom = -1;
  std::uint32_t brightest = 0;
  int brightestSum = 0;
  long ink = 0;
  for (int y = 0; y < 540; ++y) {
    for (int x = 0; x < 960; ++x) {
      const std::uint32_t p = surface.ScanLine(y)[x];
      if (p == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      const int sum = int(p >> 16) + int((p >> 8) & 0xFF) + int(p & 0xFF);
      ink += sum;
      if (sum > brightestSum) brightestSum = sum, brightest = p;
    }
  }
  ASSERT_GE(right, 0) << "the label drew nothing";
  EXPECT_GE(left, 20);
  EXPECT_LT(right, 940);
  EXPECT_GE(top, 489);
  EXPECT_LT(bottom, 489 + 36);
  EXPECT_LE(std::abs((left - 20) - (939 - right)), 2) << left << ".." << right;
  EXPECT_LE(top - 489, 8);
  const int capHeight = bottom - top + 1;  // capitals and digits only, no descender
  EXPECT_GE(capHeight, 13);
  EXPECT_LE(capHeight, 17);
  EXPECT_EQ(brightest, TBitmap::ToPixel(0x00FFF55A));  // 0x5AF5FF on the display

  // Bold really is bolder: the same line in the regular face has clearly less ink.
  label.Font.Style = 0;
  PaintControls(*splash, surface);
  long regularInk = 0;
  for (int y = 0; y < 540; ++y)
    for (int x = 0; x < 960; ++x) {
      const std::uint32_t p = surface.ScanLine(y)[x];
      regularInk += int(p >> 16) + int((p >> 8) & 0xFF) + int(p & 0xFF);
    }
  EXPECT_GT(ink, regularInk * 23 / 20);
}

TEST(SplashLabel, LabelBoxDoesNotFollowTheClientSize) {
  NoResources hidden;
  auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
  splash->SetClientSize(1920, 1080);
  TBitmap surface;
  surface.SetSize(1920, 1080);
  for (TControl* c : splash->Controls()) c->Paint(surface);
  const TRect r = Access::Label(*splash).BoundsRect;
  EXPECT_EQ(r.Left, 20);
  EXPECT_EQ(r.Top, 489);
  EXPECT_EQ(r.Right, 940);
  EXPECT_EQ(r.Bottom, 525);
  // The picture, by contrast, fills the whole client area.
  EXPECT_EQ(Access::Image(*splash).BoundsRect.Right, 1920);
}

TEST(SplashPicture, ControlsInOrderPictureUnderLabel) {
  NoResources hidden;
  auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
  ASSERT_EQ(splash->Controls().size(), 2u);
  EXPECT_EQ(splash->Controls()[0], &Access::Image(*splash));
  EXPECT_EQ(splash->Controls()[1], &Access::Label(*splash));
  const TImage& image = Access::Image(*splash);
  EXPECT_EQ(image.Align(), TAlign::alClient);
  EXPECT_TRUE(image.Stretch);
  EXPECT_TRUE(image.Proportional);
}

TEST(SplashPicture, ResourceComesBeforeTheFile) {
  PictureBesideExe beside;
  beside.Write(EncodePng(2, 1, Noise));
  const TResourceEntry* res = FindResourceW("SPLASH_IMG");
  ASSERT_NE(res, nullptr);
  TPngImage embedded;
  ASSERT_TRUE(embedded.LoadFromStream(TResourceStream(*res)));
  auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
  EXPECT_TRUE(SamePicture(Access::Image(*splash).Picture(), embedded));
}

TEST(SplashPicture, FileBesideTheExecutableWithoutResource) {
  NoResources hidden;
  PictureBesideExe beside;
  const Bytes b = EncodePng(32, 18, Noise);
  beside.Write(b);
  TPngImage expected;
  ASSERT_TRUE(expected.LoadFromStream(TResourceStream(b.data(), b.size())));
  auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
  EXPECT_TRUE(SamePicture(Access::Image(*splash).Picture(), expected));
  // 32 x 18 scaled by 30 to 960 x 540: a pixel of the picture is a 30 x 30 block.
  TBitmap surface;
  PaintControls(*splash, surface);
  EXPECT_EQ(surface.ScanLine(45)[75], Noise(2, 1) & 0xFFFFFF);
}

TEST(SplashPicture, NeitherPresentGivesBlackWithTheLabel) {
  NoResources hidden;
  PictureBesideExe beside;  // makes sure no file is there
  auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
  EXPECT_TRUE(Access::Image(*splash).Picture().Empty());
  TBitmap surface;
  PaintControls(*splash, surface);
  bool labelLit = false;
  for (int y = 0; y < 540; ++y) {
    for (int x = 0; x < 960; ++x) {
      const bool inLabel = x >= 20 && x < 940 && y >= 489 && y < 525;
      if (!inLabel) {
        ASSERT_EQ(surface.ScanLine(y)[x], 0u) << x << "," << y;
      }
      labelLit = labelLit || surface.ScanLine(y)[x] != 0;
    }
  }
  EXPECT_TRUE(labelLit);
}

TEST(SplashPicture, BadFileGivesBlackAndAllocatesLittle) {
  NoResources hidden;
  PictureBesideExe beside;
  for (const BadPngCase& c : BadPngCases()) {
    SCOPED_TRACE(c.name);
    beside.Write(c.make());
    AllocWatch watch;
    auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
    EXPECT_TRUE(Access::Image(*splash).Picture().Empty());
    EXPECT_LT(watch.Largest(), std::size_t{8} << 20);
  }
}

// ---- closing ---------------------------------------------------------------------------

struct CloseCase {
  const char* name;
  std::function<void(TSplashForm&)> act;
};

std::uint16_t Key(std::uint16_t k) { return k; }

TEST(SplashClose, EveryClosingEventStopsTheTimerAndEndsTheModalLoop) {
  NoResources hidden;
  const CloseCase cases[] = {
      {"timer", [](TSplashForm& f) { Access::Timer(f).OnTimer(&Access::Timer(f)); }},
      {"click on the window", [](TSplashForm& f) { f.OnClick(&f); }},
      {"click on the picture", [](TSplashForm& f) { Access::Image(f).OnClick(&Access::Image(f)); }},
      {"click on the label", [](TSplashForm& f) { Access::Label(f).OnClick(&Access::Label(f)); }},
      {"Enter", [](TSplashForm& f) { auto k = Key(13); f.OnKeyDown(&f, k, 0); }},
      {"Esc", [](TSplashForm& f) { auto k = Key(27); f.OnKeyDown(&f, k, 0); }},
      {"Space", [](TSplashForm& f) { auto k = Key(32); f.OnKeyDown(&f, k, ssShift); }},
      {"system close command", [](TSplashForm& f) { f.Close(); }},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
    ASSERT_TRUE(Access::Timer(*splash).Enabled());
    ASSERT_EQ(splash->ModalResult(), mrNone);
    c.act(*splash);
    EXPECT_FALSE(Access::Timer(*splash).Enabled());
    EXPECT_EQ(splash->ModalResult(), mrOk);
  }
}

TEST(SplashClose, OtherKeysDoNothingAndKeepTheKey) {
  NoResources hidden;
  auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
  for (std::uint16_t k : {std::uint16_t{'A'}, std::uint16_t{9}, std::uint16_t{0x25}, std::uint16_t{0x1B + 1},
                          std::uint16_t{12}, std::uint16_t{0x70}}) {
    std::uint16_t key = k;
    splash->OnKeyDown(splash.get(), key, 0);
    EXPECT_EQ(key, k);
    EXPECT_TRUE(Access::Timer(*splash).Enabled()) << k;
    EXPECT_EQ(splash->ModalResult(), mrNone) << k;
  }
  std::uint16_t enter = 13;
  splash->OnKeyDown(splash.get(), enter, 0);
  EXPECT_EQ(enter, 13);
}

TEST(SplashClose, SecondClosingEventChangesNothing) {
  NoResources hidden;
  auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
  TTimer& timer = Access::Timer(*splash);
  timer.OnTimer(&timer);
  std::uint16_t key = 13;
  splash->OnKeyDown(splash.get(), key, 0);
  splash->OnClick(splash.get());
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 3000u);
  EXPECT_EQ(splash->ModalResult(), mrOk);
}

// Pumps the message loop until the splash has a modal result or `ms` have passed.
bool PumpUntilClosed(TSplashForm& f, int ms) {
  const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms);
  while (f.ModalResult() == mrNone && SDL_GetTicks64() < end) {
    Application.ProcessMessages();
    SDL_Delay(5);
  }
  return f.ModalResult() != mrNone;
}

TEST(SplashClose, TimerClosesButZeroDurationRunsNoTimer) {
  NoResources hidden;
  auto timed = TSplashForm::CreateSplash("KALVERN", "0.5.5", 40);
  EXPECT_EQ(Access::Timer(*timed).Interval(), 40u);
  EXPECT_TRUE(PumpUntilClosed(*timed, 5000));
  EXPECT_FALSE(Access::Timer(*timed).Enabled());

  auto untimed = TSplashForm::CreateSplash("KALVERN", "0.5.5", 0);
  EXPECT_EQ(Access::Timer(*untimed).Interval(), 0u);
  EXPECT_FALSE(PumpUntilClosed(*untimed, 300));
}

// Ends a modal loop that nothing else ends: posts the quit event after a while, which
// makes ShowModal return mrCancel (never mrOk).
class Watchdog {
 public:
  explicit Watchdog(Uint32 ms) : id_(SDL_AddTimer(ms, Fire, nullptr)) {}
  ~Watchdog() { SDL_RemoveTimer(id_); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  static Uint32 Fire(Uint32, void*) {
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    SDL_PushEvent(&ev);
    return 0;
  }
  SDL_TimerID id_;
};

struct PushedCase {
  const char* name;
  std::function<SDL_Event(Uint32 window)> event;
};

SDL_Event Click(Uint32 window, int x, int y) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEBUTTONDOWN;
  ev.button.windowID = window;
  ev.button.button = SDL_BUTTON_LEFT;
  ev.button.state = SDL_PRESSED;
  ev.button.clicks = 1;
  ev.button.x = x;
  ev.button.y = y;
  return ev;
}

SDL_Event KeyPress(Uint32 window, SDL_Keycode sym) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.windowID = window;
  ev.key.state = SDL_PRESSED;
  ev.key.keysym.sym = sym;
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  return ev;
}

TEST(SplashClose, RealEventsEndTheModalLoopWithOk) {
  NoResources hidden;
  const PushedCase cases[] = {
      {"click on the picture", [](Uint32 w) { return Click(w, 200, 150); }},
      {"click on the label", [](Uint32 w) { return Click(w, 480, 500); }},
      {"Enter", [](Uint32 w) { return KeyPress(w, SDLK_RETURN); }},
      {"Esc", [](Uint32 w) { return KeyPress(w, SDLK_ESCAPE); }},
      {"Space", [](Uint32 w) { return KeyPress(w, SDLK_SPACE); }},
      {"window close", [](Uint32 w) {
         SDL_Event ev{};
         ev.type = SDL_WINDOWEVENT;
         ev.window.event = SDL_WINDOWEVENT_CLOSE;
         ev.window.windowID = w;
         return ev;
       }},
  };
  for (const PushedCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 0);
    SDL_Event ev = c.event(static_cast<Uint32>(splash->Handle()));
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
    Watchdog watchdog(3000);
    EXPECT_EQ(splash->ShowModal(), mrOk);
    // Esc ends the splash only; the application goes on.
    EXPECT_FALSE(Application.Terminated());
    EXPECT_FALSE(Access::Timer(*splash).Enabled());
    if (Application.Terminated()) break;  // a watchdog fired; later cases would not run
  }
}

TEST(SplashClose, ShowSplashReturnsAfterTheTimerAndFreesTheWindow) {
  NoResources hidden;
  Watchdog watchdog(5000);
  ShowSplash("KALVERN", "0.5.5", 30);
  EXPECT_FALSE(Application.Terminated());
  // No window of the splash is left: the only windows ever made in this process were
  // the splash's.
  for (Uint32 id = 1; id < 64; ++id) EXPECT_EQ(SDL_GetWindowFromID(id), nullptr) << id;
}

}  // namespace
