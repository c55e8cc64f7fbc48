// Draws the splash artwork and the program's icons with the game's own renderer: a scene
// of play is set up on a main window, its frame's strokes are recorded and drawn again at
// the artwork's resolution, so the picture looks like the game at the splash's size.
//
// Usage: make_splash OUTDIR
// Writes OUTDIR/splash.png (1672 x 941, 8-bit RGB, no alpha, not interlaced) and
// OUTDIR/icons/kalvern-N.png (N x N, RGBA) for the icon sizes below.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/runtime.h"
#include "tests/support/scene.h"

namespace {
constexpr int ArtWidth = 1672;
constexpr int ArtHeight = 941;
constexpr int IconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The title as the game's title screen draws it.
constexpr TColor TitleGlow = 0x0A82A0, TitleCore = 0x50F0FF;
constexpr double TitleY = 200, TitleSize = 36, TitlePen = 1.6;
constexpr double TubeArtY = 440;

// Maps canvas coordinates of the game onto a target bitmap.
struct TView {
  double Scale;         // target pixels per canvas pixel
  double Left, Top;     // canvas point at the target's top-left corner
  double WidthScale;    // pen widths are multiplied by this
};

int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

void Replay(TBitmap& target, const std::vector<TStrokeRecord>& strokes, const TView& v) {
  TCanvas& c = target.Canvas();
  for (const TStrokeRecord& s : strokes) {
    c.Pen.Color = s.Color;
    c.Pen.Width = std::max(1, Round(s.Width * v.WidthScale));
    c.MoveTo(Round((s.X1 - v.Left) * v.Scale), Round((s.Y1 - v.Top) * v.Scale));
    c.LineTo(Round((s.X2 - v.Left) * v.Scale), Round((s.Y2 - v.Top) * v.Scale));
  }
}

// A main window whose state the tool sets directly, as the tests' fixture does.
class TArtForm : public TSceneForm {
 public:
  TArtForm() : TSceneForm(20260505) {}

  // A moment of play on the star tube: enemies climbing, shots both ways, a spike and a
  // fresh explosion.
  void SetPlayScene() {
    FAttractMode = false;
    FGameOver = false;
    FLevel = 5;
    BuildTube(FLevel);
    // A little smaller than in play, so the whole star fits above the splash's text line.
    FTubeScale = 268;
    FScore = 31250;
    FLives = StartLives;
    FPlayerAlive = true;
    FPlayerLane = 3;
    FInvulnTimer = 0;
    FSweepchargeUses = SweepchargesPerLevel;
    FSweepchargeFlash = 0;
    FWarping = false;
    FGameTime = 12.0;
    ClearSpikes();
    PlaceSpike(9, 0.55);
    PlaceSpike(13, 0.72);

    struct TPlaced {
      TEnemyKind Kind;
      int Lane;
      double Z;
    };
    const TPlaced enemies[] = {
        {ekHopper, 3, 0.42},  {ekSplitter, 6, 0.3},   {ekSpikeLayer, 9, 0.62},
        {ekDarter, 12, 0.18}, {ekHopper, 14, 0.7},    {ekSplitter, 1, 0.85},
        {ekDarter, 5, 0.9},   {ekSpikeLayer, 11, 0.45},
    };
    int n = 0;
    for (const TPlaced& p : enemies) PlaceEnemy(n++, p.Kind, p.Lane, p.Z);
    PlaceShot(0, 3, 0.12, false);
    PlaceShot(1, 3, 0.27, false);
    PlaceShot(2, 6, 0.16, true);
    PlaceShot(3, 12, 0.5, true);

    // A splitter just hit in lane 8: its burst a moment after the hit.
    const TVec2 c = LaneCenter(8, 0.35);
    SpawnExplosion(40, 0xFF5AF0, c.X, c.Y);
    const TVec2 d = LaneCenter(15, 0.6);
    SpawnExplosion(24, 0x4141FF, d.X, d.Y);
    UpdateParticles(0.12);
  }

  // The star tube with the ship on its rim and nothing else, for the icon.
  void SetIconScene() {
    FAttractMode = false;
    FGameOver = false;
    FLevel = 5;
    BuildTube(FLevel);
    FPlayerAlive = true;
    FPlayerLane = 0;
    FInvulnTimer = 0;
    ClearScene();
  }

  // The frame's strokes without the heads-up texts, which are the last ones drawn.
  std::vector<TStrokeRecord> SceneStrokes() {
    TCanvas& canvas = FBackBuffer->Canvas();
    std::vector<TStrokeRecord> frame, hud;
    canvas.SetRecorder(&frame);
    RenderFrame();
    canvas.SetRecorder(&hud);
    DrawHud(canvas);
    canvas.SetRecorder(nullptr);
    frame.resize(frame.size() >= hud.size() ? frame.size() - hud.size() : 0);
    return frame;
  }

  std::vector<TStrokeRecord> TitleStrokes(double y, double size) {
    TCanvas& canvas = FBackBuffer->Canvas();
    std::vector<TStrokeRecord> title;
    canvas.SetRecorder(&title);
    DrawGlowTextCentered(canvas, u"KALVERN", y, size, TitleGlow, TitleCore);
    canvas.SetRecorder(nullptr);
    return title;
  }

  // Particles are single pixels in the game; here small blocks of the same colour.
  void DrawParticles(TBitmap& target, const TView& v) {
    TCanvas& c = target.Canvas();
    const int w = std::max(1, Round(2 * v.WidthScale));
    for (const TParticle& p : FParticles) {
      if (!p.Active) continue;
      c.Pen.Color = p.Color;
      c.Pen.Width = w;
      const int x = Round((p.X - v.Left) * v.Scale), y = Round((p.Y - v.Top) * v.Scale);
      c.MoveTo(x, y);
      c.LineTo(x + 1, y);
    }
  }
};

// A soft halo: the picture blurred (three box passes, close to a Gaussian) and added at
// the given strength, as the glow of a vector display bleeds into the dark around it.
void AddBloom(TBitmap& bmp, int radius, double strength) {
  const int w = bmp.Width(), h = bmp.Height();
  std::vector<float> ch[3];
  for (auto& c : ch) c.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      ch[0][i] = float((row[x] >> 16) & 0xFF);
      ch[1][i] = float((row[x] >> 8) & 0xFF);
      ch[2][i] = float(row[x] & 0xFF);
    }
  }
  std::vector<float> tmp(static_cast<std::size_t>(std::max(w, h)));
  const auto blurLine = [&](float* data, int n, std::ptrdiff_t stride) {
    for (int pass = 0; pass < 3; ++pass) {
      double sum = 0;
      for (int k = -radius; k <= radius; ++k) sum += data[std::clamp(k, 0, n - 1) * stride];
      for (int i = 0; i < n; ++i) {
        tmp[i] = static_cast<float>(sum / (2 * radius + 1));
        sum += data[std::clamp(i + radius + 1, 0, n - 1) * stride];
        sum -= data[std::clamp(i - radius, 0, n - 1) * stride];
      }
      for (int i = 0; i < n; ++i) data[i * stride] = tmp[i];
    }
  };
  for (auto& c : ch) {
    for (int y = 0; y < h; ++y) blurLine(c.data() + static_cast<std::size_t>(y) * w, w, 1);
    for (int x = 0; x < w; ++x) blurLine(c.data() + x, h, w);
  }
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      std::uint32_t out = 0;
      for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        const double v = ((row[x] >> shift) & 0xFF) + strength * ch[c][i];
        out |= static_cast<std::uint32_t>(std::clamp(Round(v), 0, 255)) << shift;
      }
      row[x] = out;
    }
  }
}

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Saves as 8-bit RGB: a surface without an alpha channel is written without one.
bool SaveRgb(const TBitmap& bmp, const std::string& path) {
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, bmp.Width(), bmp.Height(), 24, SDL_PIXELFORMAT_RGB24));
  if (!s) return false;
  for (int y = 0; y < bmp.Height(); ++y) {
    const std::uint32_t* row = bmp.ScanLine(y);
    auto* out = static_cast<unsigned char*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
    for (int x = 0; x < bmp.Width(); ++x) {
      out[3 * x] = static_cast<unsigned char>(row[x] >> 16);
      out[3 * x + 1] = static_cast<unsigned char>(row[x] >> 8);
      out[3 * x + 2] = static_cast<unsigned char>(row[x]);
    }
  }
  return IMG_SavePNG(s.get(), path.c_str()) == 0;
}

// Saves an icon: the drawing on a black tile with rounded corners, the corners' edges
// smoothed by coverage, so the glow keeps its dark ground on any panel colour.
bool SaveIcon(const TBitmap& bmp, const std::string& path) {
  const int n = bmp.Width();
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_RGBA32));
  if (!s) return false;
  const double radius = 0.2 * n;
  const auto inside = [&](double x, double y) {
    const double cx = std::clamp(x, radius, n - radius), cy = std::clamp(y, radius, n - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  };
  for (int y = 0; y < n; ++y) {
    const std::uint32_t* row = bmp.ScanLine(y);
    auto* out = static_cast<unsigned char*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
    for (int x = 0; x < n; ++x) {
      int covered = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) covered += inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4);
      out[4 * x] = static_cast<unsigned char>(row[x] >> 16);
      out[4 * x + 1] = static_cast<unsigned char>(row[x] >> 8);
      out[4 * x + 2] = static_cast<unsigned char>(row[x]);
      out[4 * x + 3] = static_cast<unsigned char>((covered * 255 + 8) / 16);
    }
  }
  return IMG_SavePNG(s.get(), path.c_str()) == 0;
}

// Box-average shrink by an integer factor.
void Shrink(const TBitmap& src, TBitmap& dst, int factor) {
  dst.SetSize(src.Width() / factor, src.Height() / factor);
  for (int y = 0; y < dst.Height(); ++y) {
    for (int x = 0; x < dst.Width(); ++x) {
      unsigned sum[3] = {0, 0, 0};
      for (int j = 0; j < factor; ++j) {
        const std::uint32_t* row = src.ScanLine(y * factor + j) + x * factor;
        for (int i = 0; i < factor; ++i) {
          sum[0] += (row[i] >> 16) & 0xFF;
          sum[1] += (row[i] >> 8) & 0xFF;
          sum[2] += row[i] & 0xFF;
        }
      }
      const unsigned n = static_cast<unsigned>(factor * factor);
      dst.ScanLine(y)[x] = ((sum[0] + n / 2) / n << 16) | ((sum[1] + n / 2) / n << 8) | ((sum[2] + n / 2) / n);
    }
  }
}

void Clear(TBitmap& bmp) {
  bmp.Canvas().Brush.Color = clBlack;
  bmp.Canvas().FillRect({0, 0, bmp.Width(), bmp.Height()});
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_splash OUTDIR\n");
    return 2;
  }
  const std::filesystem::path outDir = argv[1];
  // Drawn offscreen: no window is shown and no sound is played.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Application.Initialize();
  std::filesystem::create_directories(outDir / "icons");

  TArtForm form;

  // The splash: the canvas region 1024 wide and 16:9 tall around the tube, at the
  // artwork's scale, pens widened alike so the splash at 960 x 540 matches the game.
  form.SetPlayScene();
  const std::vector<TStrokeRecord> scene = form.SceneStrokes();
  const std::vector<TStrokeRecord> title = form.TitleStrokes(TitleY, TitleSize);
  const double scale = static_cast<double>(ArtWidth) / VirtualWidth;
  // The tube's centre sits at TubeArtY, leaving the bottom band for the splash's text.
  const TView view{scale, 0, 419 - TubeArtY / scale, scale};
  TBitmap art;
  art.SetSize(ArtWidth, ArtHeight);
  Clear(art);
  Replay(art, scene, view);
  form.DrawParticles(art, view);
  Replay(art, title, TView{view.Scale, view.Left, view.Top, view.Scale * TitlePen});
  AddBloom(art, 9, 0.55);
  const std::string splashPath = (outDir / "splash.png").string();
  if (!SaveRgb(art, splashPath)) {
    std::fprintf(stderr, "make_splash: cannot write %s: %s\n", splashPath.c_str(), SDL_GetError());
    return 1;
  }

  // The icons: the star tube seen end-on, drawn at four times the size and shrunk.
  form.SetIconScene();
  const std::vector<TStrokeRecord> web = form.SceneStrokes();
  // Below 48 pixels the thin radial lines and the far ring only blur the outline, so the
  // small icons keep the rim and the ship (the strokes of pen 2 and their glow of 5).
  std::vector<TStrokeRecord> outline;
  std::copy_if(web.begin(), web.end(), std::back_inserter(outline),
               [](const TStrokeRecord& r) { return r.Width != 1 && r.Width != 4; });
  for (const int size : IconSizes) {
    constexpr int Supersample = 4;
    const int big = size * Supersample;
    // The star spans about 600 canvas pixels around (512, 419); a margin inside the tile.
    const double s = big / 680.0;
    // Pens are set so the ship and the rim (pen 2) come out this many icon pixels wide:
    // bolder, relative to the icon, the smaller it is, so they stay visible.
    const double core = size <= 24 ? 1.2 : size <= 48 ? 1.5 : size <= 64 ? 1.8 : size <= 128 ? 2.5 : 4;
    const double pen = core * Supersample / 2;
    TBitmap hi, icon;
    hi.SetSize(big, big);
    Clear(hi);
    Replay(hi, size < 48 ? outline : web, TView{s, 512 - 340, 419 - 340, pen});
    Shrink(hi, icon, Supersample);
    const std::string path = (outDir / "icons" / ("kalvern-" + std::to_string(size) + ".png")).string();
    if (!SaveIcon(icon, path)) {
      std::fprintf(stderr, "make_splash: cannot write %s: %s\n", path.c_str(), SDL_GetError());
      return 1;
    }
  }
  return 0;
}
