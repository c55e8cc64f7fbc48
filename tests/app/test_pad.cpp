// Gamepads in the game's terms: what each button, the stick and the triggers hold, and
// the poll seeing pads through the same focus gate as the keyboard.
#include <gtest/gtest.h>

#include <functional>

#include "app/poll_keys.h"
#include "platform/gamepad.h"
#include "tests/support/fixture.h"

#include "platform/null/null_driver.h"

namespace {

TGamepad Pad(const std::function<void(TGamepad&)>& change) {
  TGamepad p;
  p.Connected = true;
  change(p);
  return p;
}

}  // namespace

TEST(PadKeys, ButtonsStickAndTriggersHoldTheGameKeys) {
  struct Case {
    const char* name;
    TGamepad pad;
    std::uint8_t keys;
  };
  const Case cases[] = {
      {"at rest", Pad([](TGamepad&) {}), 0},
      {"d-pad left", Pad([](TGamepad& p) { p.DpadLeft = true; }), PollLeft},
      {"d-pad right", Pad([](TGamepad& p) { p.DpadRight = true; }), PollRight},
      {"d-pad up does nothing", Pad([](TGamepad& p) { p.DpadUp = true; }), 0},
      {"d-pad down does nothing", Pad([](TGamepad& p) { p.DpadDown = true; }), 0},
      {"A fires", Pad([](TGamepad& p) { p.A = true; }), PollFire},
      {"B is the sweepcharge", Pad([](TGamepad& p) { p.B = true; }), PollZap},
      {"X is the sweepcharge", Pad([](TGamepad& p) { p.X = true; }), PollZap},
      {"Y does nothing", Pad([](TGamepad& p) { p.Y = true; }), 0},
      {"Start starts", Pad([](TGamepad& p) { p.Start = true; }), PollStart},
      {"Back is not Esc", Pad([](TGamepad& p) { p.Back = true; }), 0},
      {"stick left past half", Pad([](TGamepad& p) { p.LeftX = -0.61f; }), PollLeft},
      {"stick right past half", Pad([](TGamepad& p) { p.LeftX = 0.61f; }), PollRight},
      {"stick fully left", Pad([](TGamepad& p) { p.LeftX = -1; }), PollLeft},
      {"stick left short of half", Pad([](TGamepad& p) { p.LeftX = -0.4f; }), 0},
      {"stick right at exactly half", Pad([](TGamepad& p) { p.LeftX = 0.5f; }), 0},
      {"stick up is no step", Pad([](TGamepad& p) { p.LeftY = -1; }), 0},
      {"right trigger past half fires", Pad([](TGamepad& p) { p.RightTrigger = 0.61f; }), PollFire},
      {"right trigger short of half", Pad([](TGamepad& p) { p.RightTrigger = 0.4f; }), 0},
      {"left trigger past half sweeps", Pad([](TGamepad& p) { p.LeftTrigger = 1; }), PollZap},
      {"left trigger short of half", Pad([](TGamepad& p) { p.LeftTrigger = 0.4f; }), 0},
      {"several at once", Pad([](TGamepad& p) { p.DpadLeft = true, p.LeftX = 0.9f, p.A = true, p.LeftTrigger = 1; }),
       PollLeft | PollRight | PollFire | PollZap},
      {"a pad not connected holds nothing",
       [] {
         TGamepad p;
         p.A = p.Start = p.DpadLeft = true;
         return p;
       }(),
       0},
  };
  for (const Case& c : cases) EXPECT_EQ(PadKeys(c.pad), c.keys) << c.name;
}

namespace {
// The poll sees the pads through the same gate as the keyboard.
class PadPoll : public FormFixture {
 protected:
  PadPoll() {
    platform_testing::SetKeyOverride(true);
    platform_testing::SetFocusWindow(Handle());
    OnClose = [this](TObject*) { ++closes; };
  }
  ~PadPoll() override {
    for (int i = 0; i < MaxGamepads; ++i) nulldrv::SetPad(i, TGamepad{});
  }
  void SetUp() override {
    if (!nulldrv::Active()) GTEST_SKIP() << "pads are set by the test on the null driver";
  }
  int closes = 0;
};
}  // namespace

TEST_F(PadPoll, StartBeginsAGameAndPadsPlayOnlyWithFocus) {
  TGamepad first{};
  first.Connected = true;
  first.Start = first.A = first.DpadLeft = true;
  TGamepad second{};
  second.Connected = true;
  second.B = true;
  nulldrv::SetPad(0, first);
  nulldrv::SetPad(3, second);
  // Without the focus neither the start nor any flag comes through.
  platform_testing::SetFocusWindow(0);
  PollInput();
  EXPECT_TRUE(FAttractMode);
  EXPECT_FALSE(FKeyLeft || FKeyRight || FKeyFire || FKeyZap);

  platform_testing::SetFocusWindow(Handle());
  PollInput();
  EXPECT_FALSE(FAttractMode) << "Start does what Enter does on the title screen";
  EXPECT_TRUE(FKeyLeft);
  EXPECT_TRUE(FKeyFire);
  EXPECT_TRUE(FKeyZap) << "each pad holds its own keys";
  EXPECT_FALSE(FKeyRight);
  EXPECT_EQ(closes, 0) << "no pad button quits";

  // Game over: Start begins the next game, as Enter does.
  FGameOver = true;
  PollInput();
  EXPECT_FALSE(FGameOver);

  // A pad pulled out holds nothing.
  nulldrv::SetPad(0, TGamepad{});
  PollInput();
  EXPECT_FALSE(FKeyLeft || FKeyFire);
  EXPECT_TRUE(FKeyZap);
  platform_testing::SetFocusWindow(0);
  PollInput();
  EXPECT_FALSE(FKeyZap);
}

// A driver may leave buttons set on a pad it reports not connected: the read drops them,
// so nothing above it needs to look at Connected first.
TEST_F(PadPoll, APadNotConnectedReadsAsNothingHeld) {
  TGamepad unplugged{};
  unplugged.A = unplugged.Start = unplugged.DpadLeft = true;
  unplugged.LeftX = -1;
  unplugged.RightTrigger = 1;
  nulldrv::SetPad(1, unplugged);
  const TGamepad got = ReadGamepad(1);
  EXPECT_FALSE(got.Connected);
  EXPECT_FALSE(got.A || got.Start || got.DpadLeft);
  EXPECT_EQ(got.LeftX, 0);
  EXPECT_EQ(got.RightTrigger, 0);
}
