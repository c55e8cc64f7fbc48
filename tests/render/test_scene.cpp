// The scene half of a frame: flash, web with the marked lane, spikes and the warp offset,
// enemy figures, shots, the blinking ship and particles. Geometry is checked on the strokes
// the canvas receives; colours that never pass through a line (flash, particles) on pixels;
// whole frames against golden PNGs.
#include <cmath>
#include <set>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/golden.h"

namespace {
// Core colours are the handle by which the tests pick one kind of figure out of a frame. Matching
// is exact, so SpikeCore 0x6EFF50 stays distinct from the spike layer's 0x6EFF5A.
constexpr TColor MarkCore = 0x78F0FF;
constexpr TColor SpikeCore = 0x6EFF50;
constexpr TColor ShipCore = 0x3CF0FF;
constexpr TColor ShotCore = 0x8CFFFF, HostileCore = 0x5A5AFF;

// Under the default rounding mode halves go to the even neighbour: 10.5 gives 10 and 11.5 gives
// 12. Adding 0.5 and truncating would give 11 for the first and break comparisons with the
// recorded strokes.
int Px(double v) { return static_cast<int>(std::nearbyint(v)); }

// Records strokes for as long as it is in scope. The canvas holds a pointer to the strokes member,
// so an instance must stay where it was built; the destructor detaches the recorder before that
// vector is destroyed.
struct StrokeLog {
  explicit StrokeLog(TCanvas& c) : canvas(c) { canvas.SetRecorder(&strokes); }
  ~StrokeLog() { canvas.SetRecorder(nullptr); }
  TCanvas& canvas;
  std::vector<TStrokeRecord> strokes;
};

// Direction counts: the same segment drawn from b to a does not match, so expectations list the
// ends in drawing order.
bool Joins(const TStrokeRecord& s, TVec2 a, TVec2 b) {
  return s.X1 == Px(a.X) && s.Y1 == Px(a.Y) && s.X2 == Px(b.X) && s.Y2 == Px(b.Y);
}

class SceneTest : public FormFixture {
 protected:
  // A game in play with nothing in the pools, the ship alive and not blinking.
  void StartQuietGame(int level) {
    PlayFromLevel(level);
    // A positive timer would make the ship's visibility depend on FGameTime.
    FInvulnTimer = 0;
  }

  std::vector<TStrokeRecord> Render() {
    StrokeLog log(FBackBuffer->Canvas());
    RenderFrame();
    // The strokes are copied out before the log's destructor detaches the recorder, so the result
    // outlives the log.
    return log.strokes;
  }

  // The core strokes (the second of each glow pair) drawn in one colour.
  static std::vector<TStrokeRecord> InColor(const std::vector<TStrokeRecord>& all, TColor c) {
    // Drawing order is kept, which lets the tests index the result by lane or by segment.
    std::vector<TStrokeRecord> out;
    for (const TStrokeRecord& s : all) {
      if (s.Color == c) out.push_back(s);
    }
    return out;
  }

  TColor Pixel(int x, int y) { return FBackBuffer->Canvas().GetPixel(x, y); }
};
}  // namespace

TEST_F(SceneTest, GlowLineIsAWideDarkStrokeUnderANarrowBrightOne) {
  constexpr TColor Glow = 0x102030, Core = 0xA0B0C0;
  struct Case {
    int width;
    double x1, y1, x2, y2;
    int px1, py1, px2, py2;  // halves go to the even neighbour
  } cases[] = {
      {1, 10.5, 11.5, 200.4, 300.6, 10, 12, 200, 301},
      {2, -0.5, 767.5, 1023.5, 2.5, 0, 768, 1024, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    StrokeLog log(FBackBuffer->Canvas());
    DrawGlowLine(FBackBuffer->Canvas(), c.x1, c.y1, c.x2, c.y2, Glow, Core, c.width);
    ASSERT_EQ(log.strokes.size(), 2u);
    const TStrokeRecord& under = log.strokes[0];
    const TStrokeRecord& over = log.strokes[1];
    EXPECT_EQ(under.Color, Glow);
    EXPECT_EQ(under.Width, c.width + 3);
    EXPECT_EQ(over.Color, Core);
    EXPECT_EQ(over.Width, c.width);
    for (const TStrokeRecord& s : log.strokes) {
      EXPECT_EQ(s.X1, c.px1);
      EXPECT_EQ(s.Y1, c.py1);
      EXPECT_EQ(s.X2, c.px2);
      EXPECT_EQ(s.Y2, c.py2);
    }
  }
}

TEST_F(SceneTest, BackgroundFlashFadesFromSteelBlueToBlack) {
  struct Case {
    double flash;
    TColor background;
  } cases[] = {
      {0.35, 120 + 256 * 140 + 65536 * 180},
      {0.175, 60 + 256 * 70 + 65536 * 90},
      // Channels past 255 keep their low eight bits (280 -> 24, 360 -> 104).
      {0.7, 240 + 256 * 24 + 65536 * 104},
      {0, clBlack},
      {-0.1, clBlack},
  };
  StartQuietGame(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flash);
    // Whatever the previous frame left is cleared.
    FBackBuffer->Canvas().Brush.Color = clWhite;
    FBackBuffer->Canvas().FillRect({0, 0, VirtualWidth, VirtualHeight});
    FSweepchargeFlash = c.flash;
    RenderFrame();
    // The sampled points lie near the canvas edges, outside the level 1 outline, so web lines do
    // not cover the background there.
    EXPECT_EQ(Pixel(5, 760), c.background);
    EXPECT_EQ(Pixel(1023, 767), c.background);
    EXPECT_EQ(Pixel(0, 300), c.background);
  }
}

// Lane k lies between rim points k and k + 1, so two lines are marked. On a closed tube point 16
// is point 0 again; an open tube has a real seventeenth point.
TEST_F(SceneTest, RadialLinesOfTheShipsLaneAreMarked) {
  struct Case {
    const char* what;
    int level, lane;
    bool attract, alive;
    std::set<int> marked;
  } cases[] = {
      {"closed tube, lane 15 wraps to line 0", 1, 15, false, true, {15, 0}},
      {"closed tube, lane 0", 1, 0, false, true, {0, 1}},
      {"closed tube, lane 8", 2, 8, false, true, {8, 9}},
      {"open tube, lane 15 ends on line 16", 4, 15, false, true, {15, 16}},
      {"open tube, lane 0", 4, 0, false, true, {0, 1}},
      {"ship down", 1, 8, false, false, {}},
      {"attract mode", 1, 8, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartQuietGame(c.level);
    FPlayerLane = c.lane;
    FPlayerAlive = c.alive;
    FAttractMode = c.attract;
    const std::vector<TStrokeRecord> strokes = Render();
    const int radials = FTubeClosed ? 16 : 17;
    for (int i = 0; i < radials; ++i) {
      SCOPED_TRACE(i);
      int cores = 0;
      for (const TStrokeRecord& s : strokes) {
        // Width 1 leaves out the glow stroke beneath, which has the same ends but is 4 wide. The
        // line must run from the rim at depth 0 to the far end at depth 1.
        if (s.Width != 1 || !Joins(s, RimPoint(i, 0), RimPoint(i, 1))) continue;
        if (s.Color != MarkCore && s.Color != FWebColorCore) continue;
        ++cores;
        EXPECT_EQ(s.Color, c.marked.count(i) ? MarkCore : FWebColorCore);
      }
      // One line per rim point: a closed tube has no separate line 16.
      EXPECT_EQ(cores, 1);
    }
    // Counted over the whole frame, so a mark-coloured stroke at some other position or width also
    // fails the test. With the ship down or in attract mode the total must be zero.
    std::size_t markedCount = 0;
    for (const TStrokeRecord& s : strokes) markedCount += s.Color == MarkCore;
    EXPECT_EQ(markedCount, c.marked.size());
  }
}

TEST_F(SceneTest, RimAndFarRingHaveSixteenSegments) {
  for (int level : {1, 4}) {
    SCOPED_TRACE(level);
    StartQuietGame(level);
    const std::vector<TStrokeRecord> web = InColor(Render(), FWebColorCore);
    std::vector<TStrokeRecord> rim, far;
    // Rim segments are the web cores of width 2. Everything else goes to far, which therefore
    // holds the radial lines as well as the far ring.
    for (const TStrokeRecord& s : web) (s.Width == 2 ? rim : far).push_back(s);
    ASSERT_EQ(rim.size(), 16u);
    for (int j = 0; j < 16; ++j) {
      SCOPED_TRACE(j);
      // For j = 15 the end is point 16, which wraps to point 0 at level 1 and is the open end at
      // level 4.
      EXPECT_TRUE(Joins(rim[j], RimPoint(j, 0), RimPoint(j + 1, 0)));
    }
    int farSegments = 0;
    for (const TStrokeRecord& s : far) {
      // The far ring is mixed with radial lines, so each stroke is tried against all sixteen
      // segments instead of being looked up by position.
      for (int j = 0; j < 16; ++j) farSegments += Joins(s, RimPoint(j, 1), RimPoint(j + 1, 1));
    }
    EXPECT_EQ(farSegments, 16);
  }
  // The open tube's ends stay apart.
  StartQuietGame(4);
  for (const TStrokeRecord& s : Render()) {
    EXPECT_FALSE(Joins(s, RimPoint(15, 0), RimPoint(0, 0)));
    EXPECT_FALSE(Joins(s, RimPoint(16, 0), RimPoint(0, 0)));
  }
}

// The expected tip is the stored depth less 0.85 times the warp progress, held at 0 or above. With
// spike 0.5, progress 0.2 gives 0.33, while 0.8 would give -0.18 and so gives 0.
TEST_F(SceneTest, SpikeRunsFromTheFarEndToItsTipMovedByTheWarp) {
  struct Case {
    const char* what;
    double spike;
    bool warping;
    double warpZ;
    double tip;  // negative: no spike drawn
  } cases[] = {
      {"still", 0.5, false, 0, 0.5},
      {"warp pulls the tip toward the rim", 0.5, true, 0.2, 0.5 - 0.85 * 0.2},
      {"past the rim it stays at the rim", 0.5, true, 0.8, 0},
      {"warp progress without a warp moves nothing", 0.5, false, 0.8, 0.5},
      {"whole lane", 0, false, 0, 0},
      {"just below the limit", 0.989, false, 0, 0.989},
      {"at the limit", 0.99, false, 0, -1},
      {"no spike", 1.0, true, 0.5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartQuietGame(1);
    FSpikes[3] = c.spike;
    FWarping = c.warping;
    FWarpZ = c.warpZ;
    const std::vector<TStrokeRecord> spikes = InColor(Render(), SpikeCore);
    // A tip of exactly 0 is a full-length spike and goes on to the checks below; only negative
    // values stand for no spike.
    if (c.tip < 0) {
      EXPECT_TRUE(spikes.empty());
      continue;
    }
    ASSERT_EQ(spikes.size(), 1u);
    EXPECT_TRUE(Joins(spikes[0], LaneCenter(3, 1), LaneCenter(3, c.tip)));
    EXPECT_EQ(spikes[0].Width, 2);
  }
}

TEST_F(SceneTest, TitleScreenShowsASpikeAlongEveryLaneAndNoShip) {
  // The state right after the window is created: every spike depth is 0.
  const std::vector<TStrokeRecord> strokes = Render();
  const std::vector<TStrokeRecord> spikes = InColor(strokes, SpikeCore);
  ASSERT_EQ(spikes.size(), 16u);
  // Spikes are expected in lane order, each running from the far end to the rim.
  for (int k = 0; k < 16; ++k) EXPECT_TRUE(Joins(spikes[k], LaneCenter(k, 1), LaneCenter(k, 0)));
  EXPECT_TRUE(InColor(strokes, ShipCore).empty());
  EXPECT_TRUE(InColor(strokes, MarkCore).empty());
}

TEST_F(SceneTest, EnemyFiguresStandInTheirLane) {
  struct Expected {
    TColor core;
    int width;
    TVec2 from, to;
  };
  struct Case {
    TEnemyKind kind;
    double z;
  } cases[] = {
      {ekHopper, 0.3},  {ekSplitter, 0.3}, {ekSpikeLayer, 0.3}, {ekDarter, 0.3},
      {ekDarter, 0},    {ekDarter, 1},     {ekHopper, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " z " << c.z);
    StartQuietGame(1);
    FEnemies[5] = TEnemy{true, c.kind, 5, c.z, 0.1, 1, 1, 0, false, 1};
    // Figures shrink with factor 4.5, whereas rim points shrink with 5.2. At depth 0.3 s is 1 /
    // 2.35, about 0.43, so the hopper's 14-pixel peak rises about 6 pixels; at depth 1 it rises
    // about 2.5.
    const double s = 1 / (4.5 * c.z + 1);
    const TVec2 L = RimPoint(5, c.z), R = RimPoint(6, c.z), C = LaneCenter(5, c.z);
    std::vector<Expected> want;
    switch (c.kind) {
      case ekHopper:
        want = {{0x4141FF, 2, L, R},
                {0x4141FF, 1, L, {C.X, C.Y - 14 * s}},
                {0x4141FF, 1, R, {C.X, C.Y - 14 * s}}};
        break;
      case ekSplitter:
        // The diamond is one closed path, left, top, right, bottom and back to left, and each
        // stroke must start where the previous one ended.
        want = {{0xFF5AF0, 2, L, {C.X, C.Y - 16 * s}},
                {0xFF5AF0, 2, {C.X, C.Y - 16 * s}, R},
                {0xFF5AF0, 2, R, {C.X, C.Y + 16 * s}},
                {0xFF5AF0, 2, {C.X, C.Y + 16 * s}, L}};
        break;
      case ekSpikeLayer:
        want = {{0x6EFF5A, 2, L, R},
                {0x6EFF5A, 2, {C.X - 10 * s, C.Y - 10 * s}, {C.X + 10 * s, C.Y + 10 * s}}};
        break;
      case ekDarter:
        // The vertical bar is drawn second, over the horizontal one.
        want = {{0xFFFFFF, 2, {C.X - 14 * s, C.Y}, {C.X + 14 * s, C.Y}},
                {0x78FFFF, 2, {C.X, C.Y - 14 * s}, {C.X, C.Y + 14 * s}}};
        break;
    }
    std::vector<TStrokeRecord> got;
    for (const TStrokeRecord& st : Render()) {
      // Several expected strokes can share a colour, as the hopper's three do. Stopping at the
      // first match adds each drawn stroke once.
      for (const Expected& w : want) {
        if (st.Color == w.core) {
          got.push_back(st);
          break;
        }
      }
    }
    // Must stop the test on a mismatch, because the loop below indexes got by the size of want.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].Color, want[i].core);
      EXPECT_EQ(got[i].Width, want[i].width);
      EXPECT_TRUE(Joins(got[i], want[i].from, want[i].to));
    }
  }
}

TEST_F(SceneTest, DarterAtTheRimIsTwentyEightPixelsWide) {
  StartQuietGame(1);
  FEnemies[0] = TEnemy{true, ekDarter, 2, 0, 0, 0, 1, 0, false, 1};
  const std::vector<TStrokeRecord> bar = InColor(Render(), 0xFFFFFF);
  ASSERT_EQ(bar.size(), 1u);
  // At depth 0 the scale is 1, so the bar reaches 14 pixels to each side. As 14 is even, both ends
  // round the same way even from a half, and the difference is exactly 28.
  EXPECT_EQ(bar[0].X2 - bar[0].X1, 28);
}

TEST_F(SceneTest, UnknownEnemyKindDrawsNothing) {
  StartQuietGame(1);
  // The stroke count of a frame without enemies is the baseline. It must stay the same with an
  // active enemy of unknown kind and an inactive one of a known kind.
  const std::size_t empty = Render().size();
  FEnemies[0] = TEnemy{true, static_cast<TEnemyKind>(7), 2, 0.5, 0, 0, 1, 0, false, 1};
  FEnemies[1] = TEnemy{false, ekDarter, 3, 0.5, 0, 0, 1, 0, false, 1};
  EXPECT_EQ(Render().size(), empty);
}

TEST_F(SceneTest, ShotsSpanSixHundredthsOfDepthWithinTheTube) {
  struct Case {
    bool hostile;
    double z, nearZ, farZ;
    TColor core;
  } cases[] = {
      {false, 0.5, 0.47, 0.53, ShotCore},
      {true, 0.5, 0.47, 0.53, HostileCore},
      {false, 0.01, 0, 0.04, ShotCore},
      {true, 0.99, 0.96, 1, HostileCore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hostile << " " << c.z);
    StartQuietGame(1);
    FBullets[3] = TBullet{true, 2, c.z, c.hostile};
    const std::vector<TStrokeRecord> shots = InColor(Render(), c.core);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(Joins(shots[0], LaneCenter(2, c.nearZ), LaneCenter(2, c.farZ)));
    EXPECT_EQ(shots[0].Width, 2);
  }
}

// The timer only decides whether the ship blinks; the phase is the fraction of 14 times the game
// time. The ship is hidden early in each period and shown later, with the switch somewhere between
// 0.28 and 0.7.
TEST_F(SceneTest, InvulnerableShipBlinksFourteenTimesASecond) {
  struct Case {
    double invuln, time;
    bool drawn;
  } cases[] = {
      {1.0, 10.0, false},   // frac(140.0) = 0
      {1.0, 10.05, true},   // frac(140.7) = 0.7
      {1.0, 10.02, false},  // frac(140.28) = 0.28
      {0.0, 10.0, true},    // not invulnerable: no blinking
      {-0.5, 10.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.invuln << " at " << c.time);
    StartQuietGame(1);
    FPlayerLane = 3;
    FInvulnTimer = c.invuln;
    FGameTime = c.time;
    const std::vector<TStrokeRecord> ship = InColor(Render(), ShipCore);
    if (!c.drawn) {
      EXPECT_TRUE(ship.empty());
      continue;
    }
    // A kite with its side corners on the lane's rim points.
    const TVec2 A = RimPoint(3, 0), B = RimPoint(4, 0);
    // The inner tip lies at depth 0.08 inside the tube and the outer one at -0.05, in front of the
    // rim. All four strokes start at a side corner.
    const TVec2 T = LaneCenter(3, 0.08), U = LaneCenter(3, -0.05);
    ASSERT_EQ(ship.size(), 4u);
    EXPECT_TRUE(Joins(ship[0], A, T));
    EXPECT_TRUE(Joins(ship[1], B, T));
    EXPECT_TRUE(Joins(ship[2], A, U));
    EXPECT_TRUE(Joins(ship[3], B, U));
    for (const TStrokeRecord& s : ship) EXPECT_EQ(s.Width, 2);
  }
}

TEST_F(SceneTest, ParticleLightsTwoPixelsRoundedHalfToEven) {
  constexpr TColor Spark = 0x3399EE;
  struct Case {
    double x, y;
    int px, py;
  } cases[] = {
      {100.5, 200.5, 100, 200},
      {101.5, 200.5, 102, 200},
      {300.49, 130.51, 300, 131},
  };
  // Particles are drawn in attract mode too, unlike the lane marks.
  for (bool attract : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << " attract " << attract);
      StartQuietGame(1);
      FAttractMode = attract;
      FParticles[7] = TParticle{true, c.x, c.y, 10, 10, 1, Spark};
      RenderFrame();
      EXPECT_EQ(Pixel(c.px, c.py), Spark);
      EXPECT_EQ(Pixel(c.px + 1, c.py), Spark);
      // The neighbours left, right and below must differ, which bounds the mark to two pixels
      // across and keeps it off the next row.
      EXPECT_NE(Pixel(c.px - 1, c.py), Spark);
      EXPECT_NE(Pixel(c.px + 2, c.py), Spark);
      EXPECT_NE(Pixel(c.px, c.py + 1), Spark);
    }
  }
}

TEST_F(SceneTest, WildPositionsDrawNothingAndDoNotFail) {
  StartQuietGame(1);
  // Neither 1e300 nor NaN fits an int, and converting such a double is undefined in C++, so these
  // positions have to be rejected before any conversion.
  FParticles[0] = TParticle{true, 1e300, -1e300, 0, 0, 1, 0xFFFFFF};
  FParticles[1] = TParticle{true, std::nan(""), 5, 0, 0, 1, 0xFFFFFF};
  FParticles[2] = TParticle{true, -3, 4, 0, 0, 1, 0xFFFFFF};
  // Depth -0.19 is just short of -1 / 5.2, where the rim projection divides by zero; its factor
  // there is 1 / 0.012, about 83. The huge negative lane exercises index wrapping on a closed
  // tube.
  FEnemies[0] = TEnemy{true, ekSplitter, -2000000000, -0.19, 0, 0, 1, 0, false, 1};
  FBullets[0] = TBullet{true, 2000000000, 1e9, false};
  RenderFrame();
  // The particle at x -3 would reach x -2 only; nothing lands on the canvas's first column.
  EXPECT_EQ(Pixel(0, 4), clBlack);
}

TEST_F(SceneTest, GoldenGameInPlay) {
  StartQuietGame(1);
  FScore = 12340;
  FLives = 2;
  FSweepchargeUses = 1;
  FPlayerLane = 5;
  // Pinned so that anything drawn from the game time repeats. With the timer at 0 the ship shows,
  // although 14 * 20 has fraction 0 and would hide a blinking one.
  FGameTime = 20.0;
  FEnemies[0] = TEnemy{true, ekHopper, 2, 0.35, 0, 0, 1, 0, false, 1};
  FEnemies[1] = TEnemy{true, ekSplitter, 7, 0.6, 0, 0, 1, 0, false, 1};
  FEnemies[2] = TEnemy{true, ekSpikeLayer, 11, 0.45, 0, 0, 1, 0, false, 1};
  FEnemies[3] = TEnemy{true, ekDarter, 14, 0.2, 0, 0, 1, 0, false, 1};
  FEnemies[4] = TEnemy{true, ekDarter, 0, 0.9, 0, 0, 1, 0, false, 1};
  FSpikes[11] = 0.55;
  FSpikes[12] = 0.8;
  FBullets[0] = TBullet{true, 5, 0.25, false};
  FBullets[1] = TBullet{true, 5, 0.6, false};
  FBullets[2] = TBullet{true, 2, 0.2, true};
  FBullets[3] = TBullet{true, 14, 0.05, true};
  for (int i = 0; i < 24; ++i) {
    // Twenty-four particles stand 15 degrees apart on a circle of radius 18 around (650, 520),
    // alternating white and red.
    const double a = i * 2 * 3.14159265358979 / 24;
    FParticles[i] = TParticle{true, 650 + 18 * std::cos(a), 520 + 18 * std::sin(a), 0, 0, 1,
                              i % 2 ? 0x4141FFu : 0xFFFFFFu};
  }
  RenderFrame();
  EXPECT_TRUE(MatchesGolden(*FBackBuffer, "play_level1"));
}

TEST_F(SceneTest, GoldenOpenTubeDuringWarp) {
  PlayFromLevel(4);
  FPlayerLane = 15;
  FInvulnTimer = 0;
  FScore = 48210;
  FSweepchargeUses = 0;
  FSpikes[2] = 0.3;
  FSpikes[9] = 0.7;
  FSpikes[15] = 0.5;
  FWarping = true;
  // The warp moves each tip by 0.85 * 0.25 = 0.2125, so the spikes at 0.3, 0.7 and 0.5 end at
  // 0.0875, 0.4875 and 0.2875.
  FWarpZ = 0.25;
  RenderFrame();
  EXPECT_TRUE(MatchesGolden(*FBackBuffer, "open_v_warp_lane15"));
}

TEST_F(SceneTest, GoldenSweepchargeFlashOnTheStar) {
  // Shapes repeat every six levels, so level 11 has the star of level 5, but in the second set of
  // web colours, used from level 7 to 12.
  PlayFromLevel(11);
  FInvulnTimer = 0;
  FSweepchargeUses = 1;
  // At 0.2 / 0.35 of full strength the background channels are about 69, 80 and 103.
  FSweepchargeFlash = 0.2;
  FEnemies[0] = TEnemy{true, ekHopper, 9, 0.5, 0, 0, 1, 0, false, 1};
  RenderFrame();
  EXPECT_TRUE(MatchesGolden(*FBackBuffer, "flash_star_red"));
}
