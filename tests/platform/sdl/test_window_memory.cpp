// Presentation into the SDL window surface: the staging image is the window's memory
// where the surface lends itself, and a copy of storage of its own where not; either way
// the window shows the picture, and frames are paced to the display.
#include <chrono>
#include <utility>

#include "platform/frame_wait.h"
#include "tests/support/present_fixture.h"

namespace {

class WindowMemory : public PresentationFixture {
 protected:
  TColor Shown(int x, int y) const {
    return TBitmap::FromPixel(platform_testing::ShownPixel(Handle(), x, y));
  }
  // Every 7th pixel of the window shows what the staging image holds.
  void ExpectTheWindowShowsTheStagingImage() {
    const int w = FScreenBuffer->Width(), h = FScreenBuffer->Height();
    ASSERT_GT(w, 0);
    int wrong = 0;
    for (int y = 0; y < h; y += 7)
      for (int x = 0; x < w; x += 7) wrong += Shown(x, y) != Screen(x, y);
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(WindowMemory, TheWindowShowsTheStagingImage) {
  FillPattern();
  for (const PresentPath& path : kPresentPaths) {
    platform_testing::RefuseWindowMemory(path.refuseWindowMemory);
    for (auto [w, h] : {std::pair{1024, 768}, {1500, 1000}, {640, 900}}) {
      SCOPED_TRACE(testing::Message() << path.name << ", " << w << " x " << h);
      SetClientSize(w, h);
      PresentFrame();
      EXPECT_EQ(FScreenBuffer->Borrowed(), !path.refuseWindowMemory);
      ExpectTheWindowShowsTheStagingImage();
      EXPECT_EQ(Shown(0, 0), Screen(0, 0));
      EXPECT_EQ(Shown(w - 1, h - 1), Screen(w - 1, h - 1));
      // A later frame at the same size shows its new picture too.
      FBackBuffer->Canvas().SetPixel(512, 384, 0x0000FF);
      PresentFrame();
      ExpectTheWindowShowsTheStagingImage();
      FBackBuffer->Canvas().SetPixel(512, 384, 0x00FF00);
    }
  }
}

TEST_F(WindowMemory, AResizeThereAndBackBetweenTwoFrames) {
  // The window rebuilds its memory on each size change, also when it ends at the size it
  // had: a staging image drawing into the old memory would write into freed storage.
  FillPattern();
  for (const PresentPath& path : kPresentPaths) {
    SCOPED_TRACE(path.name);
    platform_testing::RefuseWindowMemory(path.refuseWindowMemory);
    SetClientSize(1280, 720);
    PresentFrame();
    SetClientSize(1100, 700);
    SetClientSize(1280, 720);
    PresentFrame();
    EXPECT_EQ(FScreenBuffer->Width(), 1280);
    EXPECT_EQ(FScreenBuffer->Borrowed(), !path.refuseWindowMemory);
    EXPECT_EQ(Screen(160, 0), Back(0, 0));
    EXPECT_EQ(Screen(159, 0), clBlack);
    ExpectTheWindowShowsTheStagingImage();
  }
}

TEST_F(WindowMemory, PacedPresentsAreARefreshApart) {
  // The dummy display reports no refresh rate, so the pace is the default 60 Hz. Four paced
  // frames aim their presents at refreshes one period apart; each frame starts early by
  // the longest recent frame's need, which varies with the machine's load but never
  // passes a period (a longer one is not taken), so they span more than two refreshes:
  // unpaced, or paced at twice the rate, they would not.
  SetClientSize(64, 48);
  PresentFrame();  // sized outside the measurement
  SetFramePacing(true);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; ++i) {
    WaitForNextFrame();
    PresentFrame();
  }
  const auto spent = std::chrono::steady_clock::now() - start;
  SetFramePacing(false);
  EXPECT_GT(spent, std::chrono::microseconds(2 * 1'000'000 / 60));
}

}  // namespace
