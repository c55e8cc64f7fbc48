// A frame allocates nothing: a counting operator new around many frames of play.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <new>

#include "platform/timing.h"
#include "platform/windc.h"
#include "tests/support/fixture.h"

namespace {
// Only the counting thread's allocations count: the audio device's thread belongs to the
// platform and is checked by its own tests.
thread_local bool t_counting = false;
std::atomic<long> g_allocations{0};

void* CountedAlloc(std::size_t n) {
  if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

// Out of line, so the compiler does not pair a free it sees inlined into a delete with the
// new expression at the call site and warn of a mismatch that is not there.
[[gnu::noinline]] void CountedFree(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t n) { return CountedAlloc(n); }
void* operator new[](std::size_t n) { return CountedAlloc(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }

namespace {

class Allocation : public FormFixture {
 protected:
  Allocation() {
    platform_testing::SetKeyOverride(true);
    platform_testing::SetFocusWindow(Handle());
  }
  ~Allocation() override {
    platform_testing::FreezeCounter(false);
    platform_testing::RefuseWindowMemory(false);
  }

  // One frame through the real frame driver, 1/60 s after the previous one (and
  // extraTicks_ more).
  void Frame() {
    platform_testing::FreezeCounter(true, FLastTick + FFreq / 60 + extraTicks_);
    bool done = true;
    AppIdle(nullptr, done);
  }

  // Fills every pool so the frame does its largest amount of work.
  void FillPools() {
    for (int i = 0; i < MaxEnemies; ++i) {
      SpawnEnemy(static_cast<TEnemyKind>(i % 4), i % LaneCount, 0.2 + 0.025 * i);
    }
    for (int i = 0; i < MaxBullets; ++i) {
      FBullets[i] = TBullet{true, i % LaneCount, 0.1 + 0.02 * i, i >= 8};
    }
    for (int i = 0; i < 4; ++i) SpawnExplosion(35, 0x3CE6FF, 300 + 100 * i, 400);
    for (int k = 0; k < LaneCount; ++k) FSpikes[k] = 0.3 + 0.04 * k;
  }

  std::int64_t extraTicks_ = 0;

  long CountFrames(int frames, std::uint32_t seed) {
    RandSeed(seed);
    g_allocations = 0;
    t_counting = true;
    for (int i = 0; i < frames; ++i) {
      // Random keys, including the sweepcharge and fire, change what the frame does.
      const int r = Random(16);
      platform_testing::SetKeyDown(VK_LEFT, (r & 1) != 0);
      platform_testing::SetKeyDown(VK_RIGHT, (r & 2) != 0);
      platform_testing::SetKeyDown(VK_SPACE, (r & 4) != 0);
      platform_testing::SetKeyDown(VK_SHIFT, (r & 8) != 0 && i % 50 == 0);
      if (i % 97 == 0) FillPools();
      Frame();
    }
    t_counting = false;
    return g_allocations.load();
  }
};

TEST_F(Allocation, FramesOfPlayAllocateNothing) {
  platform_testing::SetKeyDown(VK_RETURN, true);
  Frame();  // starts a game; the first frames size the staging image
  platform_testing::SetKeyDown(VK_RETURN, false);
  Frame();
  EXPECT_EQ(CountFrames(600, 1), 0);
}

TEST_F(Allocation, WarpAndLevelChangeAllocateNothing) {
  StartNewGame();
  Frame();
  long total = 0;
  for (int level = 1; level <= 7; ++level) {
    FEnemiesToSpawn = 0;
    for (TEnemy& e : FEnemies) e.Active = false;
    total += CountFrames(120, 100 + level);  // the warp takes about 1.2 s of game time
  }
  EXPECT_EQ(total, 0);
  EXPECT_GT(FLevel, 1) << "the warp must actually have run";
}

TEST_F(Allocation, FramesAfterAResizeAllocateNothing) {
  // Drawing into the window's memory (where the backend lends it) or into storage of its
  // own: after the frame that takes the new size, play at that size allocates nothing.
  StartNewGame();
  for (bool windowMemory : {true, false}) {
    platform_testing::RefuseWindowMemory(!windowMemory);
    for (auto [w, h] : {std::pair{1920, 1080}, {800, 600}, {1024, 768}, {333, 97}}) {
      SCOPED_TRACE(testing::Message() << (windowMemory ? "window memory " : "own storage ")
                                      << w << " x " << h);
      SetClientSize(w, h);
      Frame();
      EXPECT_EQ(CountFrames(60, w), 0);
      EXPECT_EQ(FScreenBuffer->Width(), w);
    }
  }
}

TEST_F(Allocation, RecordingAndItsWritesAllocateNothing) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kalvern-alloc-" + std::to_string(std::random_device{}()) + ".kvr"))
                               .string();
  auto writer = std::make_unique<TReplayWriter>();
  std::string error;
  ASSERT_TRUE(writer->Open(path, 5, error)) << error;
  StartRecording(std::move(writer));
  StartNewGame();
  Frame();
  // Ten seconds of frames: the recording is written ten times meanwhile.
  EXPECT_EQ(CountFrames(600, 9), 0);
  FRecorder.reset();
  TReplay written;
  EXPECT_TRUE(LoadReplay(path, written, error)) << error;
  EXPECT_EQ(written.Frames.size(), 601u);
  std::filesystem::remove(path);
}

// Also the frame at which a game outlasts its storage, and says so.
TEST_F(Allocation, RecordingIntoStorageAllocatesNothing) {
  struct Case {
    std::uint32_t room;
    std::size_t kept;
  } const cases[] = {{700, 601}, {300, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    TReplayStorage storage(c.room);
    auto writer = std::make_unique<TReplayWriter>();
    writer->Open(storage, 6);
    StartRecording(std::move(writer));
    StartNewGame();
    Frame();
    EXPECT_EQ(CountFrames(600, 11), 0);
    EXPECT_EQ(FRecorder != nullptr, c.kept == 601) << "recording stops when the storage is full";
    FRecorder.reset();
    TReplay written;
    std::string error;
    EXPECT_TRUE(ParseReplay(storage.Bytes(), written, error)) << error;
    EXPECT_EQ(written.Frames.size(), c.kept);
  }
}

TEST_F(Allocation, ReplayedFramesAllocateNothing) {
  auto replay = std::make_unique<TReplay>();
  replay->Seed = 17;
  replay->Frames.push_back({1.0 / 60, PollStart});
  for (int i = 0; i < 700; ++i) {
    replay->Frames.push_back({1.0 / 60, static_cast<std::uint8_t>(i % 16)});
  }
  StartReplay(std::move(replay));
  extraTicks_ = 1;  // a sixtieth rounded up, so each recorded frame is due at the next
  Frame();
  EXPECT_EQ(CountFrames(600, 10), 0);
  EXPECT_EQ(FReplayNext, 601u) << "every frame was one of the recording's";
}

TEST_F(Allocation, TitleAndGameOverScreensAllocateNothing) {
  Frame();
  EXPECT_EQ(CountFrames(100, 7), 0);  // title, keys held but Enter up
  StartNewGame();
  FLives = 0;
  FPlayerAlive = false;
  Frame();
  ASSERT_TRUE(FGameOver);
  EXPECT_EQ(CountFrames(100, 8), 0);
}

}  // namespace
