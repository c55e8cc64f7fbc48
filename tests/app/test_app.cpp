// The main window's frame loop, keyboard polling and presentation.
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "platform/timing.h"
#include "platform/windc.h"
#include "platform/waveout.h"
#include "tests/support/fixture.h"
#include "tests/support/present_fixture.h"

namespace {

class FrameLoop : public FormFixture {
 protected:
  ~FrameLoop() override { platform_testing::FreezeCounter(false); }

  // Runs one frame whose counter reading is `ticks` after the previous one.
  bool FrameAfter(std::int64_t ticks) {
    platform_testing::FreezeCounter(true, FLastTick + ticks);
    bool done = true;
    AppIdle(nullptr, done);
    return done;
  }
};

struct ClampCase {
  const char* name;
  double seconds;  // measured time between the frames
  double advance;  // expected advance of the game clock
};

TEST_F(FrameLoop, ClampsTheMeasuredStep) {
  const ClampCase cases[] = {
      {"ordinary frame", 0.016, 0.016},
      {"exactly the limit", 0.05, 0.05},
      {"long stall", 10.0, 0.05},
      {"machine suspended for a day", 86400.0, 0.05},
      {"zero", 0.0, 0.0},
      {"counter set back ten minutes", -600.0, 0.0},
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double before = FGameTime;
    const std::int64_t ticks = static_cast<std::int64_t>(std::llround(c.seconds * FFreq));
    const std::int64_t expectedTick = FLastTick + ticks;
    EXPECT_FALSE(FrameAfter(ticks)) << "the loop must be asked to call again at once";
    EXPECT_NEAR(FGameTime - before, c.advance, 1e-9);
    // The unclamped reading is kept, so lost time is not made up by the next frame.
    EXPECT_EQ(FLastTick, expectedTick);
  }
}

TEST_F(FrameLoop, NotANumberStepBecomesTheLimit) {
  FFreq = 0;  // 0 / 0
  const double before = FGameTime;
  FrameAfter(0);
  EXPECT_DOUBLE_EQ(FGameTime - before, 0.05);
  FFreq = 0;  // positive / 0 is +inf, also clamped
  FrameAfter(5);
  EXPECT_DOUBLE_EQ(FGameTime - before, 0.10);
}

TEST_F(FrameLoop, ZeroStepStillPollsStepsDrawsAndPresents) {
  constexpr TColor ShotCore = 0x8CFFFF;
  platform_testing::SetKeyOverride(true);
  platform_testing::SetFocusWindow(Handle());
  platform_testing::SetKeyDown(VK_SPACE, true);  // starts a game and holds fire
  std::vector<TStrokeRecord> strokes;
  FBackBuffer->Canvas().SetRecorder(&strokes);
  FrameAfter(0);
  FBackBuffer->Canvas().SetRecorder(nullptr);
  EXPECT_FALSE(FAttractMode) << "the poll ran and started a game";
  EXPECT_EQ(FPlayerLane, 8);
  // The step came after the poll: it saw the fire key of the new game.
  int shots = 0;
  for (const TBullet& b : FBullets) shots += b.Active && !b.Hostile;
  EXPECT_EQ(shots, 1);
  // The drawing came after the step: the new shot is in the frame.
  int shotStrokes = 0;
  for (const TStrokeRecord& s : strokes) shotStrokes += s.Color == ShotCore;
  EXPECT_EQ(shotStrokes, 1);
  // The presentation came after the drawing: at 1024 x 768 the window shows the frame as is.
  ASSERT_EQ(FScreenBuffer->Width(), VirtualWidth);
  ASSERT_EQ(FScreenBuffer->Height(), VirtualHeight);
  for (int y = 0; y < VirtualHeight; ++y) {
    ASSERT_EQ(std::memcmp(FScreenBuffer->ScanLine(y), FBackBuffer->ScanLine(y), VirtualWidth * 4),
              0)
        << "row " << y;
  }
}

// A counter stepping back is a zero step: no countdown grows and the game clock does not
// run backwards, yet the frame runs in full, and the game goes on at once afterwards.
TEST_F(FrameLoop, CounterSteppingBackRunsAZeroStep) {
  platform_testing::SetKeyOverride(true);
  platform_testing::SetFocusWindow(Handle());
  platform_testing::SetKeyDown(VK_SPACE, true);  // starts a game and holds fire
  FrameAfter(0);
  auto shots = [this] {
    int n = 0;
    for (const TBullet& b : FBullets) n += b.Active && !b.Hostile;
    return n;
  };
  ASSERT_EQ(shots(), 1);
  const double spawn = FSpawnTimer, cooldown = FFireCooldown, gameTime = FGameTime;
  std::vector<TStrokeRecord> strokes;
  FBackBuffer->Canvas().SetRecorder(&strokes);
  FrameAfter(-600 * FFreq);
  FBackBuffer->Canvas().SetRecorder(nullptr);
  EXPECT_DOUBLE_EQ(FGameTime, gameTime);
  EXPECT_DOUBLE_EQ(FSpawnTimer, spawn);
  EXPECT_DOUBLE_EQ(FFireCooldown, cooldown);
  EXPECT_FALSE(strokes.empty()) << "the frame was not drawn";
  // One cooldown later (three frames of 0.05 s) the next shot leaves, as if the counter
  // had never stepped back.
  for (int i = 0; i < 3; ++i) FrameAfter(FFreq / 20);
  EXPECT_EQ(shots(), 2);
}

TEST_F(FrameLoop, GameClockIsNeverReset) {
  FrameAfter(FFreq);  // clamped to 0.05
  FrameAfter(FFreq);
  const double t = FGameTime;
  EXPECT_DOUBLE_EQ(t, 0.1);
  StartNewGame();
  EXPECT_DOUBLE_EQ(FGameTime, t);
  FGameOver = true;
  StartNewGame();
  EXPECT_DOUBLE_EQ(FGameTime, t);
}

using WindowLife = FormFixture;

TEST_F(WindowLife, CreateReadiesTheTitleScreenAndDestroyTearsDownInOrder) {
  // Created: the frame driver is hooked, audio is running, both bitmaps exist.
  EXPECT_TRUE(static_cast<bool>(Application.OnIdle));
  EXPECT_EQ(ClientWidth(), VirtualWidth);
  EXPECT_EQ(ClientHeight(), VirtualHeight);
  ASSERT_TRUE(FBackBuffer && FScreenBuffer);
  EXPECT_EQ(FBackBuffer->Width(), VirtualWidth);
  EXPECT_EQ(FBackBuffer->Height(), VirtualHeight);
  EXPECT_EQ(FScreenBuffer->Width(), 0) << "sized on first use";
  EXPECT_TRUE(FAttractMode && FGameOver);
  EXPECT_EQ(FHighScore, 15000);
  EXPECT_EQ(FLevel, 1);
  EXPECT_NEAR(RimPoint(0, 0).Y, 696.2, 1e-9) << "the level 1 tube is built";
  EXPECT_EQ(FGameTime, 0);
  EXPECT_NE(FWaveOut, 0u);
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 1);
  EXPECT_TRUE(FAudioLock.Lock);

  FormDestroy(nullptr);
  EXPECT_FALSE(static_cast<bool>(Application.OnIdle)) << "no further frames";
  EXPECT_EQ(FWaveOut, 0u);
  EXPECT_EQ(platform_testing::OpenWaveOutDevices(), 0) << "audio stopped and closed";
  EXPECT_FALSE(FScreenBuffer);
  EXPECT_FALSE(FBackBuffer);
  EXPECT_FALSE(FAudioLock.Lock);
  // Late paint and resize events find nothing to draw and do not fail.
  FormPaint(nullptr);
  FormResize(nullptr);
  RenderFrame();
}

class Keyboard : public FormFixture {
 protected:
  Keyboard() {
    platform_testing::SetKeyOverride(true);
    platform_testing::ClearKeys();
    platform_testing::SetFocusWindow(Handle());
    OnClose = [this](TObject*) { ++closes; };
  }
  int closes = 0;
};

struct KeyCase {
  int vk;
  bool left, right, fire, zap;
};

TEST_F(Keyboard, EachKeySetsItsFlag) {
  const KeyCase cases[] = {
      {VK_LEFT, true, false, false, false},  {'A', true, false, false, false},
      {VK_RIGHT, false, true, false, false}, {'D', false, true, false, false},
      {VK_SPACE, false, false, true, false}, {VK_UP, false, false, true, false},
      {'W', false, false, true, false},      {VK_SHIFT, false, false, false, true},
      {VK_DOWN, false, false, false, true},  {'Z', false, false, false, true},
      {'Y', false, false, false, true},      {'S', false, false, false, false},
      {VK_RETURN, false, false, false, false},
  };
  StartNewGame();  // in play, so Enter and Space do not restart
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.vk);
    platform_testing::ClearKeys();
    platform_testing::SetKeyDown(c.vk, true);
    PollInput();
    EXPECT_EQ(FKeyLeft, c.left);
    EXPECT_EQ(FKeyRight, c.right);
    EXPECT_EQ(FKeyFire, c.fire);
    EXPECT_EQ(FKeyZap, c.zap);
  }
}

TEST_F(Keyboard, WithoutFocusNothingIsHeldAndNothingActs) {
  for (int vk : {VK_LEFT, VK_RIGHT, VK_SPACE, VK_SHIFT, VK_RETURN, VK_ESCAPE}) {
    platform_testing::SetKeyDown(vk, true);
  }
  FKeyLeft = FKeyRight = FKeyFire = FKeyZap = true;
  FZapLock = true;
  platform_testing::SetFocusWindow(0);
  PollInput();
  EXPECT_FALSE(FKeyLeft || FKeyRight || FKeyFire || FKeyZap);
  EXPECT_TRUE(FAttractMode) << "Enter and Space must not start a game without focus";
  EXPECT_EQ(closes, 0) << "Esc must not close without focus";
  EXPECT_TRUE(FZapLock) << "the poll never touches the sweepcharge lock";

  platform_testing::SetFocusWindow(Handle() + 1);  // another window of ours has it
  PollInput();
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(FAttractMode);
}

TEST_F(Keyboard, EscapeClosesAndKeepsThePreviousFlags) {
  platform_testing::SetKeyDown(VK_LEFT, true);
  PollInput();
  ASSERT_TRUE(FKeyLeft);
  platform_testing::ClearKeys();
  platform_testing::SetKeyDown(VK_ESCAPE, true);
  platform_testing::SetKeyDown(VK_RIGHT, true);
  platform_testing::SetKeyDown(VK_RETURN, true);
  PollInput();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(FKeyLeft);
  EXPECT_FALSE(FKeyRight);
  EXPECT_TRUE(FAttractMode) << "the poll returns before the start test";
}

TEST_F(Keyboard, EnterOrSpaceStartsFromTitleAndGameOverOnly) {
  platform_testing::SetKeyDown(VK_SPACE, true);
  PollInput();
  EXPECT_FALSE(FAttractMode);
  EXPECT_FALSE(FGameOver);
  EXPECT_TRUE(FKeyFire) << "the same poll has already set the fire flag";

  // Still held in play: nothing more happens.
  FScore = 1234;
  PollInput();
  EXPECT_EQ(FScore, 1234);

  // Game over: the held key starts the next game at the next poll.
  FGameOver = true;
  FHighScore = 40000;
  PollInput();
  EXPECT_FALSE(FGameOver);
  EXPECT_EQ(FScore, 0);
  EXPECT_EQ(FHighScore, 40000) << "the high score lasts for the run";

  platform_testing::ClearKeys();
  platform_testing::SetKeyDown(VK_RETURN, true);
  FGameOver = true;
  PollInput();
  EXPECT_FALSE(FGameOver);
  EXPECT_FALSE(FKeyFire) << "Enter is not a fire key";
}

using Presentation = PresentationFixture;

struct PresentCase {
  int cw, ch;
  TRect dest;
  bool shrinks = false;  // a strong shrink samples inside the frame, not at its corners
};

TEST_F(Presentation, ScalesUniformlyWithBlackBars) {
  const PresentCase cases[] = {
      {1024, 768, {0, 0, 1024, 768}},   {2048, 768, {512, 0, 1536, 768}},
      {1024, 1000, {0, 116, 1024, 884}}, {1280, 720, {160, 0, 1120, 720}},
      {800, 600, {0, 0, 800, 600}},     {1025, 768, {0, 0, 1024, 768}},
      {1027, 768, {2, 0, 1026, 768}},   {1920, 1080, {240, 0, 1680, 1080}},
      {333, 97, {102, 0, 231, 97}, true},
  };
  FillPattern();
  for (const PresentPath& path : kPresentPaths)
  for (const PresentCase& c : cases) {
    SCOPED_TRACE(testing::Message() << path.name << ", " << c.cw << " x " << c.ch);
    platform_testing::RefuseWindowMemory(path.refuseWindowMemory);
    SetClientSize(c.cw, c.ch);
    ASSERT_EQ(ClientWidth(), c.cw);
    ASSERT_EQ(ClientHeight(), c.ch);
    PresentFrame();
    ASSERT_EQ(FScreenBuffer->Width(), c.cw);
    ASSERT_EQ(FScreenBuffer->Height(), c.ch);
    const TRect& d = c.dest;
    if (c.shrinks) {
      // No pattern pixel is black, so the destination's corners show the frame.
      EXPECT_NE(Screen(d.Left, d.Top), clBlack);
      EXPECT_NE(Screen(d.Right - 1, d.Bottom - 1), clBlack);
    } else {
      // The corners of the destination carry the corners of the frame.
      EXPECT_EQ(Screen(d.Left, d.Top), Back(0, 0));
      EXPECT_EQ(Screen(d.Right - 1, d.Bottom - 1), Back(1023, 767));
    }
    // Everything outside the destination is black.
    if (d.Left > 0) {
      EXPECT_EQ(Screen(d.Left - 1, d.Top), clBlack);
    }
    if (d.Right < c.cw) {
      EXPECT_EQ(Screen(d.Right, d.Bottom - 1), clBlack);
    }
    if (d.Top > 0) {
      EXPECT_EQ(Screen(d.Left, d.Top - 1), clBlack);
    }
    if (d.Bottom < c.ch) {
      EXPECT_EQ(Screen(d.Right - 1, d.Bottom), clBlack);
    }
  }
}

TEST_F(Presentation, NearestPixelNeverBlends) {
  FillPattern();
  SetClientSize(2048, 1536);
  PresentFrame();
  for (int y = 0; y < 1536; y += 37) {
    for (int x = 0; x < 2048; x += 41) {
      ASSERT_EQ(Screen(x, y), Back(x / 2, y / 2)) << x << "," << y;
    }
  }
}

TEST_F(Presentation, LaterFramesShowTheRowsThatChanged) {
  // After the first picture at a size only the rows whose frame rows changed are drawn
  // again: each change must reach the staging image, and nothing else may move.
  FillPattern();
  for (const PresentPath& path : kPresentPaths) {
    SCOPED_TRACE(path.name);
    platform_testing::RefuseWindowMemory(path.refuseWindowMemory);
    SetClientSize(2048, 1536);
    PresentFrame();
    for (int y : {0, 1, 383, 767}) FBackBuffer->Canvas().SetPixel(1023 - y % 2, y, clWhite);
    PresentFrame();
    PresentFrame();  // and a frame that changes nothing keeps them
    for (int y = 0; y < 1536; y += 5) {
      for (int x = 0; x < 2048; x += 3) {
        ASSERT_EQ(Screen(x, y), Back(x / 2, y / 2)) << x << "," << y;
      }
    }
    for (int y : {0, 1, 383, 767}) {
      EXPECT_EQ(Screen(2 * (1023 - y % 2) + 1, 2 * y + 1), clWhite) << "row " << y;
      FBackBuffer->Canvas().SetPixel(1023 - y % 2, y, static_cast<TColor>(((y + 1) << 11) | (1024 - y % 2)));
    }
  }
}

TEST_F(Presentation, ResizesTheStagingImageOnlyWhenTheClientChanges) {
  SetClientSize(1280, 720);
  PresentFrame();
  const std::uint32_t* rows = FScreenBuffer->ScanLine(0);
  PresentFrame();
  EXPECT_EQ(FScreenBuffer->ScanLine(0), rows);
  SetClientSize(1000, 700);
  PresentFrame();
  EXPECT_EQ(FScreenBuffer->Width(), 1000);
}

TEST_F(Presentation, EachNewSizeStartsFromBlack) {
  FillPattern();
  for (const PresentPath& path : kPresentPaths) {
    platform_testing::RefuseWindowMemory(path.refuseWindowMemory);
    // Each size fits in the storage of the one before, which a staging image of its own
    // keeps: the leftovers of the earlier picture would lie in the new bars.
    for (auto [w, h] : {std::pair{2000, 1100}, {1024, 1100}, {1900, 800}, {1500, 1000}}) {
      SCOPED_TRACE(testing::Message() << path.name << ", " << w << " x " << h);
      FScreenBuffer->Canvas().Brush.Color = clWhite;
      FScreenBuffer->Canvas().FillRect(TRect{0, 0, FScreenBuffer->Width(), FScreenBuffer->Height()});
      SetClientSize(w, h);
      PresentFrame();
      int white = 0;
      for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 3) white += Screen(x, y) == clWhite;
      EXPECT_EQ(white, 0);
    }
  }
}

TEST_F(Presentation, DoesNothingWithoutItsBitmaps) {
  std::unique_ptr<TBitmap> screen = std::move(FScreenBuffer);
  PresentFrame();  // must not fail
  FormPaint(nullptr);
  FormResize(nullptr);
  FScreenBuffer = std::move(screen);
  std::unique_ptr<TBitmap> back = std::move(FBackBuffer);
  PresentFrame();
  EXPECT_EQ(FScreenBuffer->Width(), 0) << "nothing was drawn";
  FBackBuffer = std::move(back);
}

TEST_F(Presentation, EraseIsSuppressed) {
  TMessage m{WM_ERASEBKGND, 0, 0, 0};
  WMEraseBkgnd(m);
  EXPECT_EQ(m.Result, 1);
}

}  // namespace
