// The contract of timers, run against every driver: events on the loop, on the main
// thread, and none once a timer has stopped, restarted or gone.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/forms.h"
#include "tests/platform/probe.h"

namespace {
using contract::PumpFor;
using contract::PumpUntil;

contract::Probe& Probe() { return contract::Active(); }

class Timers : public ::testing::Test {
 protected:
  void SetUp() override { Application.ProcessMessages(); }
};
}  // namespace

TEST_F(Timers, FireRepeatedlyOnTheLoopAndDisablingStopsThem) {
  TTimer timer;
  int ticks = 0;
  const auto mainThread = std::this_thread::get_id();
  timer.OnTimer = [&](TObject* s) {
    EXPECT_EQ(s, &timer);
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    ++ticks;
  };
  timer.SetInterval(2);
  EXPECT_FALSE(timer.Enabled());  // nothing runs until enabled
  PumpFor(20);
  EXPECT_EQ(ticks, 0);
  timer.SetEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }, 2000));
  timer.SetEnabled(false);
  const int seen = ticks;
  PumpFor(40);
  EXPECT_EQ(ticks, seen);
}

TEST_F(Timers, IntervalZeroNeverFires) {
  TTimer timer;
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetInterval(0);
  timer.SetEnabled(true);
  PumpFor(40);
  EXPECT_EQ(ticks, 0);
  timer.SetInterval(2);  // a usable interval starts it
  EXPECT_TRUE(PumpUntil([&] { return ticks > 0; }, 2000));
}

// Ticks that came due while the loop was not running must never be delivered once the
// timer has stopped or restarted, nor to a new timer that took over its memory.
TEST_F(Timers, TicksDueBeforeAStopDieWithTheirTimer) {
  int ticks = 0;
  {
    SCOPED_TRACE("disabled");
    TTimer timer;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetInterval(1);
    timer.SetEnabled(true);
    Probe().Wait(25);  // due many times over, unhandled
    timer.SetEnabled(false);
    PumpFor(20);
    EXPECT_EQ(ticks, 0);
  }
  {
    SCOPED_TRACE("restarted with a long interval");
    TTimer timer;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetInterval(1);
    timer.SetEnabled(true);
    Probe().Wait(25);
    timer.SetInterval(60000);
    PumpFor(20);
    EXPECT_EQ(ticks, 0);
  }
  {
    SCOPED_TRACE("destroyed, then replaced");
    auto timer = std::make_unique<TTimer>();
    timer->OnTimer = [&](TObject*) { ++ticks; };
    timer->SetInterval(1);
    timer->SetEnabled(true);
    Probe().Wait(25);
    timer.reset();
    auto successor = std::make_unique<TTimer>();
    successor->OnTimer = [&](TObject*) { ++ticks; };
    successor->SetInterval(60000);
    successor->SetEnabled(true);
    PumpFor(20);
    EXPECT_EQ(ticks, 0);
  }
}

// A late loop does not make up the ticks it missed: one tick, then the period again.
TEST_F(Timers, ALateLoopGetsOneTickNotABacklog) {
  TTimer timer;
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  constexpr int Interval = 10;
  timer.SetInterval(Interval);
  timer.SetEnabled(true);
  Probe().Wait(10 * Interval);
  // One pass delivers what was due when it was called, once, however long the pass lasts
  // on a busy machine: a timer due again meanwhile waits for the next pass.
  Application.ProcessMessages();
  EXPECT_EQ(ticks, 1);
}

// A timer whose event takes longer than its interval (a slow machine) is due again at
// once; ProcessMessages still returns, having delivered what was due when it was called.
TEST_F(Timers, ProcessMessagesReturnsWhenEachTickOutlastsTheInterval) {
  TTimer timer;
  int ticks = 0;
  timer.OnTimer = [&](TObject*) {
    // Bounded, so a loop that never returns fails the test instead of hanging it.
    if (++ticks < 5) Probe().Wait(20);
  };
  timer.SetInterval(10);
  timer.SetEnabled(true);
  Probe().Wait(20);
  Application.ProcessMessages();
  EXPECT_EQ(ticks, 1);
}
