// Makes the committed recordings (tests/data/replays/) by playing the game through its own
// frame loop with a simple player that reads the game's state and holds keys through the
// key seam, the counter stepped by hand; the recorder writes what the frame loop polled.
//
//   make_replay die FILE      start a game and touch nothing until it is over, then Esc
//   make_replay play FILE     play through two warps (level 3), using both sweepcharges
//   make_replay steps FILE    play about 40 s with steps past the clamp and steps back
//   make_replay long FILE     play five minutes of 60 frames a second
// It prints what the game went through to stderr.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/timing.h"

namespace {

class TBot : public TForm1 {
 public:
  TBot() { DoCreate(); }
  // A recording made here plays the same in every build: the window and the sound
  // device of the build's own backend play no part in what it records.
  ~TBot() override { DoDestroy(); }

  bool Record(const std::string& path) {
    auto writer = std::make_unique<TReplayWriter>();
    std::string error;
    if (!writer->Open(path, 20261219, error)) {
      std::fprintf(stderr, "make_replay: %s\n", error.c_str());
      return false;
    }
    StartRecording(std::move(writer));
    platform_testing::SetKeyOverride(true);
    platform_testing::SetFocusWindow(Handle());
    return true;
  }

  void Frame(double seconds, std::uint8_t keys) {
    platform_testing::ClearKeys();
    if (keys & PollLeft) platform_testing::SetKeyDown(VK_LEFT, true);
    if (keys & PollRight) platform_testing::SetKeyDown(VK_RIGHT, true);
    if (keys & PollFire) platform_testing::SetKeyDown(VK_UP, true);
    if (keys & PollZap) platform_testing::SetKeyDown(VK_DOWN, true);
    if (keys & PollStart) platform_testing::SetKeyDown(VK_RETURN, true);
    if (keys & PollEscape) platform_testing::SetKeyDown(VK_ESCAPE, true);
    platform_testing::FreezeCounter(true, FLastTick + static_cast<std::int64_t>(seconds * FFreq));
    const std::int32_t uses = FSweepchargeUses, level = FLevel;
    bool done = true;
    AppIdle(nullptr, done);
    if (FSweepchargeUses < uses && FLevel == level) {
      ++zaps_;
      if (FSweepchargeUses == 0) ++bothUsed_;
    }
    if (FLevel > level) ++warps_;
    if (!FAttractMode) {
      for (double s : FSpikes) spikes_ |= s < 1.0;
    }
    for (const TEnemy& e : FEnemies) splitters_ |= e.Active && e.Kind == ekSplitter;
    ++frames_;
  }

  // The keys a player who aims at the nearest enemy would hold now.
  std::uint8_t Choose(bool zapWhenCrowded) {
    if (FAttractMode || FGameOver) return (frames_ / 10) % 2 == 0 ? PollStart : 0;
    std::uint8_t keys = PollFire;
    int target = -1;
    double nearest = 2;
    int active = 0, close = 0;
    for (const TEnemy& e : FEnemies) {
      if (!e.Active) continue;
      ++active;
      if (e.Z < 0.25) ++close;
      if (e.Z < nearest) nearest = e.Z, target = e.Lane;
    }
    if (FWarping) {
      keys = 0;
      target = -1;
      for (int d = 0; d < LaneCount && target < 0; ++d) {
        for (int lane : {FPlayerLane + d, FPlayerLane - d}) {
          if (lane >= 0 && lane < LaneCount && FSpikes[lane] >= 1.0) {
            target = lane;
            break;
          }
        }
      }
    }
    if (target >= 0 && target != FPlayerLane) {
      int ahead = (target - FPlayerLane + LaneCount) % LaneCount;
      const bool right = FTubeClosed ? ahead <= LaneCount / 2 : target > FPlayerLane;
      keys |= right ? PollRight : PollLeft;
    }
    // A press of its own for each charge: the lock wants a release in between.
    if (zapWhenCrowded && !FWarping && FSweepchargeUses > 0 && (frames_ % 8) == 0 &&
        (active >= 4 || close >= 2 || (FLevel >= 2 && active >= 3))) {
      keys |= PollZap;
    }
    return keys;
  }

  void Report() const {
    std::fprintf(stderr,
                 "make_replay: %ld frames, level %d, score %d, lives %d, game over %d, warps %d, "
                 "sweepcharges used %d (both in %d levels), spikes %d, splitters %d\n",
                 frames_, FLevel, FScore, FLives, FGameOver, warps_, zaps_, bothUsed_, spikes_, splitters_);
  }

  bool Over() const { return FGameOver && !FAttractMode; }
  std::int32_t Level() const { return FLevel; }
  long frames_ = 0;
  int warps_ = 0, zaps_ = 0, bothUsed_ = 0;
  bool spikes_ = false, splitters_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_replay die|play|steps|long FILE\n");
    return 2;
  }
  const std::string mode = argv[1];
  Application.Initialize();
  TBot bot;
  if (!bot.Record(argv[2])) return 1;
  const double frame = 1.0 / 60;
  bot.Frame(0.3, 0);  // the first frame comes after the window is shown
  if (mode == "die") {
    bot.Frame(frame, PollStart);
    while (!bot.Over()) bot.Frame(frame, 0);
    for (int i = 0; i < 60; ++i) bot.Frame(frame, 0);
  } else if (mode == "play") {
    while (bot.Level() < 3 && bot.frames_ < 60 * 600) bot.Frame(frame, bot.Choose(true));
    for (int i = 0; i < 90; ++i) bot.Frame(frame, bot.Choose(true));
  } else if (mode == "steps") {
    for (int i = 0; i < 2400; ++i) {
      const double step = i % 41 == 20 ? 0.2 + 0.01 * (i % 7) : i % 37 == 10 ? -0.004 * (1 + i % 3)
                                                                             : frame;
      bot.Frame(step, bot.Choose(true));
    }
  } else if (mode == "long") {
    for (int i = 0; i < 60 * 300; ++i) bot.Frame(frame, bot.Choose(true));
  } else {
    std::fprintf(stderr, "make_replay: unknown mode %s\n", mode.c_str());
    return 2;
  }
  bot.Frame(frame, PollEscape);
  bot.Report();
  return 0;
}
