// The HUD and the captions: what each text says, where it stands, its colours, and when
// it shows. A text is found in a frame as the exact run of strokes that drawing it alone
// produces, so position, size, colour and wording are all checked at once.
#include <algorithm>
#include <string>
#include <vector>

#include "render/font.h"
#include "tests/support/fixture.h"
#include "tests/support/golden.h"

namespace {
constexpr std::u16string_view Credit = u"\u00A9 2026 KALVERN TEAM";
constexpr TColor CreditGlow = 0x734B19;
constexpr TColor White = 0xFFFFFF;
constexpr TColor TitleCore = 0x50F0FF, GameOverCore = 0x5A5AFF, HelpColor = 0xF0BE82;
constexpr TColor Yellow = 0x5AE6FF, LightRed = 0x6E6EFF;

TColor Rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

bool SameStroke(const TStrokeRecord& a, const TStrokeRecord& b) {
  return a.X1 == b.X1 && a.Y1 == b.Y1 && a.X2 == b.X2 && a.Y2 == b.Y2 && a.Width == b.Width &&
         a.Color == b.Color;
}

struct StrokeLog {
  explicit StrokeLog(TCanvas& c) : canvas(c) { canvas.SetRecorder(&strokes); }
  ~StrokeLog() { canvas.SetRecorder(nullptr); }
  TCanvas& canvas;
  std::vector<TStrokeRecord> strokes;
};

class HudTest : public FormFixture {
 protected:
  std::vector<TStrokeRecord> Hud() {
    StrokeLog log(FBackBuffer->Canvas());
    DrawHud(FBackBuffer->Canvas());
    return log.strokes;
  }

  // The strokes of one text drawn by itself.
  template <class Draw>
  std::vector<TStrokeRecord> Strokes(Draw draw) {
    StrokeLog log(FBackBuffer->Canvas());
    draw(FBackBuffer->Canvas());
    return log.strokes;
  }

  static bool Contains(const std::vector<TStrokeRecord>& frame,
                       const std::vector<TStrokeRecord>& text) {
    if (text.empty()) return false;
    return std::search(frame.begin(), frame.end(), text.begin(), text.end(), SameStroke) !=
           frame.end();
  }

  static std::size_t CountColor(const std::vector<TStrokeRecord>& frame, TColor c) {
    return std::count_if(frame.begin(), frame.end(),
                         [c](const TStrokeRecord& s) { return s.Color == c; });
  }

  std::vector<TStrokeRecord> Plain(std::u16string_view t, double x, double y, double size,
                                   TColor c) {
    return Strokes([&](TCanvas& cv) { DrawText(cv, t, x, y, size, c); });
  }
  std::vector<TStrokeRecord> Centred(std::u16string_view t, double y, double size, TColor c) {
    return Strokes([&](TCanvas& cv) { DrawTextCentered(cv, t, y, size, c); });
  }
  std::vector<TStrokeRecord> GlowCentred(std::u16string_view t, double y, double size,
                                         TColor glow, TColor core) {
    return Strokes([&](TCanvas& cv) { DrawGlowTextCentered(cv, t, y, size, glow, core); });
  }
  // The text drawn plain at its HUD place, from its left end or centred.
  std::vector<TStrokeRecord> At(std::u16string_view t, const THudTextPlace& p, TColor c) {
    return p.Centred ? Centred(t, p.Y, p.Size, c) : Plain(t, p.X, p.Y, p.Size, c);
  }
  std::vector<TStrokeRecord> GlowAt(std::u16string_view t, const THudTextPlace& p, TColor glow,
                                    TColor core) {
    return p.Centred ? GlowCentred(t, p.Y, p.Size, glow, core) : Strokes([&](TCanvas& cv) {
      DrawGlowText(cv, t, p.X, p.Y, p.Size, glow, core);
    });
  }

  void InPlay() {
    StartNewGame();
    FGameTime = 30;
  }
};
}  // namespace

TEST_F(HudTest, NumbersAreFormattedIntoTheirLines) {
  struct Case {
    int score, high, level, lives, charges;
    std::u16string scoreText, highText, levelText, livesText, zapperText;
  } cases[] = {
      {0, 15000, 1, 3, 2, u"00", u"HIGH 15000", u"LEVEL 1", u"LIVES 3", u"ZAPPER 2"},
      {7, 7, 12, 0, 0, u"07", u"HIGH 07", u"LEVEL 12", u"LIVES 0", u"ZAPPER 0"},
      {150, 20150, 3, -1, 1, u"150", u"HIGH 20150", u"LEVEL 3", u"LIVES 0", u"ZAPPER 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scoreText.begin(), c.scoreText.end()));
    InPlay();
    FScore = c.score;
    FHighScore = c.high;
    FLevel = c.level;
    FLives = c.lives;
    FSweepchargeUses = c.charges;
    const std::vector<TStrokeRecord> hud = Hud();
    EXPECT_TRUE(Contains(hud, GlowAt(c.scoreText, ScorePlace, 0x8C5A14, 0xFFE66E)));
    EXPECT_TRUE(Contains(hud, At(c.highText, HighPlace, 0xFAD2A0)));
    EXPECT_TRUE(Contains(hud, At(c.levelText, LevelPlace, Yellow)));
    EXPECT_TRUE(Contains(hud, At(c.livesText, LivesPlace, Yellow)));
    EXPECT_TRUE(Contains(hud, At(c.zapperText, ZapperPlace, LightRed)));
  }
}

TEST_F(HudTest, AttractModeLeavesOutLivesAndCharges) {
  FGameTime = 2.0;
  const std::vector<TStrokeRecord> hud = Hud();
  EXPECT_TRUE(Contains(hud, At(u"HIGH 15000", HighPlace, 0xFAD2A0)));
  EXPECT_TRUE(Contains(hud, At(u"LEVEL 1", LevelPlace, Yellow)));
  EXPECT_EQ(CountColor(hud, LightRed), 0u);
  for (const TStrokeRecord& s : hud) {
    if (s.Color == Yellow) {
      EXPECT_LT(s.Y1, LivesPlace.Y);
    }
  }
}

TEST_F(HudTest, IntroFliesTheCreditLineOutOfTheTube) {
  struct Case {
    double t, y, size;
    TColor core;
  } cases[] = {
      {0.3, 477.6, 2.3, Rgb(173, 206, 255)},
      {0.0, 419, 11.5 * (1.0 / 6), Rgb(153, 196, 255)},
      // green 220.5 goes to the even 220
      {0.75, 565.5, 11.5 * (1.0 / 3.5), Rgb(204, 220, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    FGameTime = c.t;
    const std::vector<TStrokeRecord> hud = Hud();
    EXPECT_TRUE(Contains(hud, GlowCentred(Credit, c.y, c.size, CreditGlow, c.core)));
    // Nothing else of the title screen yet.
    EXPECT_EQ(CountColor(hud, TitleCore), 0u);
    EXPECT_EQ(CountColor(hud, White), 0u);
    EXPECT_EQ(CountColor(hud, HelpColor), 0u);
  }
}

TEST_F(HudTest, TitleScreenAfterTheIntro) {
  FGameTime = 2.0;
  const std::vector<TStrokeRecord> hud = Hud();
  EXPECT_TRUE(Contains(hud, GlowAt(u"KALVERN", TitlePlace, 0x0A82A0, TitleCore)));
  // frac(3.2) = 0.2: the prompt is in the hidden part of its blink.
  EXPECT_FALSE(Contains(hud, At(u"PRESS ENTER OR SPACE", StartPromptPlace, White)));
  EXPECT_TRUE(Contains(hud, At(u"ARROWS  SPACE-FIRE  Z-SWEEPCHARGE", HelpPlace, HelpColor)));
  // The pulse at t = 2: p = 0.75 + 0.25 sin 6.
  EXPECT_TRUE(Contains(hud, GlowAt(Credit, CreditPlace, CreditGlow, Rgb(129, 156, 173))));
  EXPECT_EQ(CountColor(hud, GameOverCore), 0u);
}

TEST_F(HudTest, CreditLinePulsesBetweenHalfAndFullBrightness) {
  // sin(3t) = 1 at t = pi/6 + 2 pi k / 3; take the first such t after the intro.
  const double brightest = 3.14159265358979323846 / 6 + 2 * 3.14159265358979323846 / 3;
  const double darkest = brightest + 3.14159265358979323846 / 3;
  FGameTime = brightest;
  EXPECT_TRUE(Contains(Hud(), GlowAt(Credit, CreditPlace, CreditGlow, Rgb(190, 230, 255))));
  FGameTime = darkest;
  // 127.5 goes to 128
  EXPECT_TRUE(Contains(Hud(), GlowAt(Credit, CreditPlace, CreditGlow, Rgb(95, 115, 128))));
}

TEST_F(HudTest, PromptsBlinkWithThePeriodOfFiveEighthsOfASecond) {
  struct Case {
    bool attract;
    double t;
    bool shown;
  } cases[] = {
      {true, 10.0, false},  // frac(16.0) = 0
      {true, 10.25, true},  // frac(16.4) = 0.4
      {true, 10.1, false},  // frac(16.16) = 0.16
      {false, 10.0, false},
      {false, 10.25, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.attract ? "title " : "game over ") << c.t);
    FAttractMode = c.attract;
    FGameOver = true;
    FGameTime = c.t;
    const std::vector<TStrokeRecord> hud = Hud();
    const std::vector<TStrokeRecord> prompt =
        c.attract ? At(u"PRESS ENTER OR SPACE", StartPromptPlace, White)
                  : At(u"PRESS ENTER TO PLAY AGAIN", AgainPromptPlace, White);
    EXPECT_EQ(Contains(hud, prompt), c.shown);
    if (!c.shown) {
      EXPECT_EQ(CountColor(hud, White), 0u);
    }
  }
}

TEST_F(HudTest, GameOverCaptionOnlyAfterAGame) {
  InPlay();
  FGameOver = true;
  FGameTime = 30.25;
  const std::vector<TStrokeRecord> over = Hud();
  EXPECT_TRUE(Contains(over, GlowAt(u"GAME OVER", GameOverPlace, 0x141496, GameOverCore)));
  EXPECT_TRUE(Contains(over, At(u"PRESS ENTER TO PLAY AGAIN", AgainPromptPlace, White)));
  EXPECT_EQ(CountColor(over, TitleCore), 0u);
  EXPECT_EQ(CountColor(over, CreditGlow), 0u);

  // A game in play has no caption at all.
  FGameOver = false;
  const std::vector<TStrokeRecord> play = Hud();
  for (TColor c : {GameOverCore, White, TitleCore, HelpColor, CreditGlow}) {
    EXPECT_EQ(CountColor(play, c), 0u) << std::hex << c;
  }
}

TEST_F(HudTest, GoldenTitleScreen) {
  FGameTime = 2.0;
  RenderFrame();
  EXPECT_TRUE(MatchesGolden(*FBackBuffer, "title_t2"));
  // A quarter second later the prompt is on.
  FGameTime = 2.25;
  RenderFrame();
  EXPECT_TRUE(MatchesGolden(*FBackBuffer, "title_t2_25"));
}

TEST_F(HudTest, GoldenIntro) {
  FGameTime = 0.75;
  RenderFrame();
  EXPECT_TRUE(MatchesGolden(*FBackBuffer, "intro_t075"));
}

// The game itself brings the screen about: on level 3's cross, with the last ship left, an
// enemy shot reaches the ship's lane; the frame after the loss ends the game, and the
// screen stands still from then on.
TEST_F(HudTest, GoldenGameOver) {
  PlayFromLevel(3);
  FScore = 23450;
  FHighScore = 23450;
  FLives = 1;
  FSweepchargeUses = 1;
  FInvulnTimer = 0;
  PlaceSpike(4, 0.4);
  TEnemy& splitter = PlaceEnemy(0, ekSplitter, 1, 0.3);
  splitter.Speed = 0.21;
  splitter.HopTimer = splitter.FireTimer = 2;
  splitter.HopDir = 1;
  PlaceShot(0, 9, 0.35, true);
  PlaceShot(1, FPlayerLane, 0.05, true);
  int steps = 0;
  while (!FGameOver && steps < 120) {
    UpdateGame(1.0 / 60);
    ++steps;
  }
  ASSERT_TRUE(FGameOver);
  EXPECT_EQ(FLives, 0);
  EXPECT_EQ(FLevel, 3);
  EXPECT_TRUE(FTubeClosed);
  FGameTime = 40.25;
  RenderFrame();
  EXPECT_TRUE(MatchesGolden(*FBackBuffer, "gameover"));
}
