// The scene half of a frame: background with the sweepcharge flash, the tube web, spikes,
// enemies, shots, the ship and particles, all as glowing lines. The texts follow (hud.cpp).
#include <algorithm>
#include <cmath>

#include "app/Unit1.h"
#include "render/pixel.h"

namespace {
// Each figure has a darker glow for the wide pass and a bright core for the narrow one, both
// 0x00BBGGRR: HopperCore 0x4141FF is red 255 with green and blue 65.
constexpr TColor MarkGlow = 0x146E78, MarkCore = 0x78F0FF;
constexpr TColor SpikeGlow = 0x196E0A, SpikeCore = 0x6EFF50;
constexpr TColor HopperGlow = 0x0F0F8C, HopperCore = 0x4141FF;
constexpr TColor SplitterGlow = 0x8C1482, SplitterCore = 0xFF5AF0;
constexpr TColor LayerGlow = 0x1E820F, LayerCore = 0x6EFF5A;
constexpr TColor DarterHGlow = 0x968C14, DarterHCore = 0xFFFFFF;
constexpr TColor DarterVGlow = 0x962896, DarterVCore = 0x78FFFF;
constexpr TColor ShotGlow = 0x148C96, ShotCore = 0x8CFFFF;
constexpr TColor HostileGlow = 0x1414A0, HostileCore = 0x5A5AFF;
constexpr TColor ShipGlow = 0x0A87A0, ShipCore = 0x3CF0FF;
}  // namespace

// Strokes the same line twice, the glow 3 pixels wider than the core: width 2 gives a glow of 5.
// The core must come second, or the glow would cover it.
void TForm1::DrawGlowLine(TCanvas& canvas, double x1, double y1, double x2, double y2,
                          TColor glow, TColor core, int width) {
  // Rounded once for both passes, so core and glow share their end points.
  const int ix1 = PixelCoord(x1), iy1 = PixelCoord(y1);
  const int ix2 = PixelCoord(x2), iy2 = PixelCoord(y2);
  canvas.Pen.Color = glow;
  canvas.Pen.Width = width + 3;
  canvas.MoveTo(ix1, iy1);
  canvas.LineTo(ix2, iy2);
  canvas.Pen.Color = core;
  canvas.Pen.Width = width;
  // LineTo left the pen position at the far end, so the second pass has to go back to the start.
  canvas.MoveTo(ix1, iy1);
  canvas.LineTo(ix2, iy2);
}

// Paints from back to front, each group over the ones before it, and does nothing without a back
// buffer. Depth runs from 0 at the near rim to 1 at the far ring.
void TForm1::RenderFrame() {
  if (!FBackBuffer) return;
  TCanvas& canvas = FBackBuffer->Canvas();

  // Background: black, or the fading flash of a sweepcharge.
  if (FSweepchargeFlash > 0) {
    // The flash fades in proportion to the time left: k = 0.5 gives (60, 70, 90).
    const double k = FSweepchargeFlash / SweepchargeFlashTime;
    canvas.Brush.Color = MakeColor(k * 120, k * 140, k * 180);
  } else {
    canvas.Brush.Color = clBlack;
  }
  canvas.FillRect({0, 0, VirtualWidth, VirtualHeight});

  // While warping only the spike tips move toward the viewer.
  const double warpOffset = FWarping ? -WarpRate * FWarpZ.load() : 0.0;

  // Radial lines; the two edges of the ship's lane are marked while it is in play.
  const bool marking = !FAttractMode && FPlayerAlive;
  // On a closed tube the point after the last lane is point 0 again, so its line would be drawn
  // twice; an open tube has a separate last edge.
  const int radials = FTubeClosed ? LaneCount : RimPointCount;
  int markA = FPlayerLane, markB = FPlayerLane + 1;
  // The loop stops before LaneCount on a closed tube, so without this wrap a ship in the last lane
  // would have only one edge marked.
  if (FTubeClosed && markB == LaneCount) markB = 0;
  for (int i = 0; i < radials; ++i) {
    const TVec2 a = RimPoint(i, 0), b = RimPoint(i, 1);
    const bool marked = marking && (i == markA || i == markB);
    DrawGlowLine(canvas, a.X, a.Y, b.X, b.Y, marked ? MarkGlow : FWebColorGlow,
                 marked ? MarkCore : FWebColorCore, 1);
  }

  // Near rim and far ring; RimPoint wraps segment 15 back to point 0 on a closed tube.
  for (int j = 0; j < LaneCount; ++j) {
    const TVec2 n1 = RimPoint(j, 0), n2 = RimPoint(j + 1, 0);
    DrawGlowLine(canvas, n1.X, n1.Y, n2.X, n2.Y, FWebColorGlow, FWebColorCore, 2);
    const TVec2 f1 = RimPoint(j, 1), f2 = RimPoint(j + 1, 1);
    DrawGlowLine(canvas, f1.X, f1.Y, f2.X, f2.Y, FWebColorGlow, FWebColorCore, 1);
  }

  for (int k = 0; k < LaneCount; ++k) {
    // A spike runs from the far ring to its stored depth, so smaller values are longer and 0.99 or
    // more counts as none. The negated test also skips NaN.
    if (!(FSpikes[k] < 0.99)) continue;
    const TVec2 base = LaneCenter(k, 1);
    // The tip stops at the near rim: a spike at 0.3 with an offset of -0.4 is drawn to 0, not
    // -0.1.
    const TVec2 tip = LaneCenter(k, std::max(FSpikes[k] + warpOffset, 0.0));
    DrawGlowLine(canvas, base.X, base.Y, tip.X, tip.Y, SpikeGlow, SpikeCore, 2);
  }

  for (const TEnemy& e : FEnemies) {
    if (!e.Active) continue;
    // Perspective scale for sizes given in pixels: 1 at the near rim, 1/5.5 at the far ring, where
    // 14 pixels shrink to about 2.5. Points from RimPoint and LaneCenter are used as they come.
    const double s = 1 / (4.5 * e.Z + 1);
    const TVec2 L = RimPoint(e.Lane, e.Z);
    const TVec2 R = RimPoint(e.Lane + 1, e.Z);
    const TVec2 C = LaneCenter(e.Lane, e.Z);
    switch (e.Kind) {
      case ekHopper: {
        // Canvas y grows downward, so subtracting lifts the apex above the lane's centre.
        const double topY = C.Y - 14 * s;
        DrawGlowLine(canvas, L.X, L.Y, R.X, R.Y, HopperGlow, HopperCore, 2);
        DrawGlowLine(canvas, L.X, L.Y, C.X, topY, HopperGlow, HopperCore, 1);
        DrawGlowLine(canvas, R.X, R.Y, C.X, topY, HopperGlow, HopperCore, 1);
        break;
      }
      case ekSplitter: {
        const double topY = C.Y - 16 * s, bottomY = C.Y + 16 * s;
        DrawGlowLine(canvas, L.X, L.Y, C.X, topY, SplitterGlow, SplitterCore, 2);
        DrawGlowLine(canvas, C.X, topY, R.X, R.Y, SplitterGlow, SplitterCore, 2);
        DrawGlowLine(canvas, R.X, R.Y, C.X, bottomY, SplitterGlow, SplitterCore, 2);
        DrawGlowLine(canvas, C.X, bottomY, L.X, L.Y, SplitterGlow, SplitterCore, 2);
        break;
      }
      case ekSpikeLayer:
        DrawGlowLine(canvas, L.X, L.Y, R.X, R.Y, LayerGlow, LayerCore, 2);
        DrawGlowLine(canvas, C.X - 10 * s, C.Y - 10 * s, C.X + 10 * s, C.Y + 10 * s, LayerGlow,
                     LayerCore, 2);
        break;
      case ekDarter:
        // The arms use only the lane's centre and s, so this cross does not widen with its lane.
        // The vertical arm is drawn last and covers the crossing.
        DrawGlowLine(canvas, C.X - 14 * s, C.Y, C.X + 14 * s, C.Y, DarterHGlow, DarterHCore, 2);
        DrawGlowLine(canvas, C.X, C.Y - 14 * s, C.X, C.Y + 14 * s, DarterVGlow, DarterVCore, 2);
        break;
      default:  // an unknown kind has no figure
        break;
    }
  }

  for (const TBullet& b : FBullets) {
    if (!b.Active) continue;
    // A shot is a dash 0.06 deep around its position, cut at both ends of the tube: at Z = 0.01 it
    // spans 0 to 0.04.
    const TVec2 p = LaneCenter(b.Lane, std::max(b.Z - 0.03, 0.0));
    const TVec2 q = LaneCenter(b.Lane, std::min(b.Z + 0.03, 1.0));
    DrawGlowLine(canvas, p.X, p.Y, q.X, q.Y, b.Hostile ? HostileGlow : ShotGlow,
                 b.Hostile ? HostileCore : ShotCore, 2);
  }

  // The ship blinks 14 times a second while invulnerable, hidden for 35 % of each cycle.
  const bool shipVisible = !(FInvulnTimer > 0) || Frac(14 * FGameTime) > 0.35;
  // Blinking hides only the ship; the marked lane edges depend on marking alone and stay lit.
  if (marking && shipVisible) {
    const int p = FPlayerLane;
    const TVec2 A = RimPoint(p, 0), B = RimPoint(p + 1, 0);
    // T lies slightly down the tube and U slightly in front of the rim. Joined to both lane edges,
    // they close the outline A, T, B, U.
    const TVec2 T = LaneCenter(p, 0.08), U = LaneCenter(p, -0.05);
    DrawGlowLine(canvas, A.X, A.Y, T.X, T.Y, ShipGlow, ShipCore, 2);
    DrawGlowLine(canvas, B.X, B.Y, T.X, T.Y, ShipGlow, ShipCore, 2);
    DrawGlowLine(canvas, A.X, A.Y, U.X, U.Y, ShipGlow, ShipCore, 2);
    DrawGlowLine(canvas, B.X, B.Y, U.X, U.Y, ShipGlow, ShipCore, 2);
  }

  for (const TParticle& pt : FParticles) {
    if (!pt.Active) continue;
    // PixelCoord pins wild positions to 2^28 at most, so px + 1 below cannot overflow.
    const int px = PixelCoord(pt.X), py = PixelCoord(pt.Y);
    canvas.SetPixel(px, py, pt.Color);
    canvas.SetPixel(px + 1, py, pt.Color);
  }

  // Last, so that the texts lie over the scene.
  DrawHud(canvas);
}
