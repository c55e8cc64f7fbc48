// The web driver's touch points: what a read reports of fingers that the page's pointer
// events put down, moved and lifted between reads.
#include <gtest/gtest.h>

#include <vector>

#include "platform/web/web_driver.h"

namespace {

// Two windows are opened with the fixture as their event sink, and its handlers do nothing, so
// touches are seen only by polling. Each test feeds TouchEvent a window, a finger id, a position
// and a phase (0 down, 1 moved, 2 lifted), then checks what Read returns. Reading changes the
// driver's state: a finger lifted before it was read is delivered once and then dropped, so the
// order of reads matters.
class WebTouches : public ::testing::Test, public drv::WindowEvents {
 protected:
  drv::Driver& d = drv::SystemDriver();
  drv::Window w = d.OpenWindow(this);
  drv::Window other = d.OpenWindow(this);
  ~WebTouches() override {
    d.CloseWindow(w);
    d.CloseWindow(other);
  }
  // Returns just the n entries the driver filled; with n at 0 the vector is empty.
  std::vector<TTouchPoint> Read(drv::Window of) {
    TTouchPoint p[MaxTouchPoints];
    const int n = d.ReadTouches(of, p, MaxTouchPoints);
    return {p, p + n};
  }
  void Paint() override {}
  void Resized(int, int) override {}
  void CloseRequested() override {}
  void KeyDown(int, std::uint32_t, bool) override {}
  void Click(int, int) override {}
  void PixelsRevoked() override {}
};

}  // namespace

TEST_F(WebTouches, ATapBetweenTwoReadsIsReportedOnceAndAHeldFingerWhileDown) {
  webplat::TouchEvent(w, 7, 10, 20, 0);
  webplat::TouchEvent(w, 7, 11, 21, 2);  // lifted before any read
  webplat::TouchEvent(w, 9, 30, 40, 0);
  webplat::TouchEvent(w, 9, 35, 45, 1);
  auto t = Read(w);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].Id, 7u) << "oldest first";
  EXPECT_FALSE(t[0].Down);
  EXPECT_EQ(t[0].X, 11);
  EXPECT_EQ(t[1].Id, 9u);
  EXPECT_TRUE(t[1].Down);
  EXPECT_EQ(t[1].X, 35) << "where it moved to";
  t = Read(w);
  ASSERT_EQ(t.size(), 1u) << "the tap was reported already";
  EXPECT_EQ(t[0].Id, 9u);
  webplat::TouchEvent(w, 9, 35, 45, 2);
  EXPECT_TRUE(Read(w).empty()) << "a finger read while down and lifted since is gone";
}

TEST_F(WebTouches, FingersKeepToTheirWindowAndGoWhenItHides) {
  webplat::TouchEvent(w, 1, 5, 5, 0);
  webplat::TouchEvent(other, 2, 6, 6, 0);
  EXPECT_EQ(Read(w).size(), 1u);
  EXPECT_EQ(Read(other).size(), 1u);
  d.ShowWindow(w, true);
  d.ShowWindow(w, false);
  EXPECT_TRUE(Read(w).empty()) << "a hidden window has no fingers on it";
  // Three more fingers than MaxTouchPoints, with finger 2 still on the other window: the limit
  // holds for both windows together.
  for (std::uint32_t id = 10; id < 10 + MaxTouchPoints + 3; ++id) webplat::TouchEvent(w, id, 0, 0, 0);
  EXPECT_LE(Read(w).size() + Read(other).size(), static_cast<std::size_t>(MaxTouchPoints));
  // Window 0 means all windows here: both reads come back empty.
  webplat::ForgetTouches(0);
  EXPECT_TRUE(Read(w).empty() && Read(other).empty());
}
