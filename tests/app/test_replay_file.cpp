// The recording's file: what it keeps, what it refuses, and the writer's promise that a
// file cut off at any moment still reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/replay_file.h"
#include "app/version.h"
#include "platform/files.h"

namespace {

std::uint64_t BitsOf(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof(bits));
  return bits;
}

TReplay Sample(std::size_t frames) {
  TReplay r;
  r.GameVersion = GameVersion;
  r.Seed = 0xDEADBEEF;
  for (std::size_t i = 0; i < frames; ++i) {
    r.Frames.push_back({0.001 * static_cast<double>(i % 40), static_cast<std::uint8_t>(i % 64)});
  }
  return r;
}

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("kalvern-test-") + name + "-" +
           std::to_string(std::random_device{}())))
      .string();
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReplayFile, KeepsEveryStepBitForBit) {
  TReplay r = Sample(3);
  // The steps as measured: whatever the counter gave, the clamp is the game's to apply.
  const double steps[] = {-0.0, -600.0, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(), 1e-300, 0.0166666};
  r.Frames.clear();
  for (double s : steps) r.Frames.push_back({s, PollFire | PollZap});
  const std::vector<std::uint8_t> bytes = SerializeReplay(r);
  ASSERT_EQ(bytes.size(), ReplayHeaderBytes + std::size(steps) * ReplayFrameBytes);
  EXPECT_EQ(std::memcmp(bytes.data(), "KALVREPL", 8), 0);

  TReplay back;
  std::string error;
  ASSERT_TRUE(ParseReplay(bytes, back, error)) << error;
  EXPECT_EQ(back.GameVersion, GameVersion);
  EXPECT_EQ(back.Seed, 0xDEADBEEFu);
  ASSERT_EQ(back.Frames.size(), std::size(steps));
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(BitsOf(back.Frames[i].Step), BitsOf(steps[i]));
    EXPECT_EQ(back.Frames[i].Keys, PollFire | PollZap);
  }
}

struct HostileCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* reason;  // part of the one-line error
};

std::vector<HostileCase> HostileCases() {
  const std::vector<std::uint8_t> good = SerializeReplay(Sample(5));
  std::vector<HostileCase> cases;
  auto with = [&](const char* name, const char* reason, auto change) {
    std::vector<std::uint8_t> b = good;
    change(b);
    cases.push_back({name, std::move(b), reason});
  };
  with("empty", "not a KALVERN recording", [](auto& b) { b.clear(); });
  with("magic cut short", "not a KALVERN recording", [](auto& b) { b.resize(5); });
  with("wrong magic", "not a KALVERN recording", [](auto& b) { b[3] ^= 0x20; });
  with("a PNG", "not a KALVERN recording", [](auto& b) {
    b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  });
  with("header cut short", "header is cut short", [](auto& b) { b.resize(ReplayHeaderBytes - 1); });
  with("format version 0", "format 0 is not known", [](auto& b) { PutU32(b, 8, 0); });
  with("format version 2", "format 2 is not known", [](auto& b) { PutU32(b, 8, 2); });
  with("format version from far ahead", "is not known", [](auto& b) { PutU32(b, 8, 0xFFFFFFFF); });
  with("game version not text", "game version is malformed", [](auto& b) { b[13] = 0x07; });
  with("game version with bytes after its end", "game version is malformed",
       [](auto& b) { b[26] = 'x'; });
  with("more frames claimed than held", "claims 6 frames but holds 5",
       [](auto& b) { PutU32(b, ReplayCountOffset, 6); });
  with("billions of frames claimed", "claims 4294967295 frames, more than the 33554432",
       [](auto& b) { PutU32(b, ReplayCountOffset, 0xFFFFFFFF); });
  with("one frame more than a recording holds", "claims 33554433 frames, more than",
       [](auto& b) { PutU32(b, ReplayCountOffset, ReplayMaxFrames + 1); });
  with("last frame cut short", "claims 5 frames but holds 4", [](auto& b) { b.pop_back(); });
  with("unknown key bits", "frame 2 of the recording has unknown keys",
       [](auto& b) { b[ReplayHeaderBytes + 2 * ReplayFrameBytes + 8] |= 0x40; });
  // Beyond the count lies at most what one cut write leaves: more is damage.
  with("a tail longer than one gathering", "bytes beyond its 0 frames", [](auto& b) {
    PutU32(b, ReplayCountOffset, 0);
    b.resize(ReplayHeaderBytes + ReplayGatherFrames * ReplayFrameBytes + 1);
  });
  with("a tail frame with unknown keys", "frame 4 of the recording has unknown keys", [](auto& b) {
    PutU32(b, ReplayCountOffset, 3);
    b[ReplayHeaderBytes + 4 * ReplayFrameBytes + 8] = 0x80;
  });
  return cases;
}

TEST(ReplayFile, RefusesHostileFilesWithOneLine) {
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.name);
    TReplay out;
    out.Seed = 77;
    std::string error;
    EXPECT_FALSE(ParseReplay(c.bytes, out, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(out.Seed, 77u) << "a refused file leaves the result as it was";
    EXPECT_TRUE(out.Frames.empty());
  }
}

// What a cut write leaves after the counted frames is let be: the counted frames are read.
TEST(ReplayFile, ReadsTheCountedFramesOfAFileCutShort) {
  const std::vector<std::uint8_t> good = SerializeReplay(Sample(5));
  const std::uint32_t gather = ReplayGatherFrames;
  struct Case {
    const char* name;
    std::uint32_t count;
    std::size_t size;  // the bytes kept of a file holding all its frames
    std::size_t padTo;  // then grown with frames of no keys to this size (0: not)
  } cases[] = {
      {"whole frames beyond the count", 2, good.size(), 0},
      {"a frame cut inside", 3, good.size() - 4, 0},
      {"one byte of a frame", 4, good.size() - 8, 0},
      {"the header alone counted", 0, good.size(), 0},
      {"a whole gathering beyond the count", 0, 0, ReplayHeaderBytes + gather * ReplayFrameBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> b = good;
    if (c.size) b.resize(c.size);
    if (c.padTo) b.resize(c.padTo, 0);
    PutU32(b, ReplayCountOffset, c.count);
    TReplay out;
    std::string error;
    ASSERT_TRUE(ParseReplay(b, out, error)) << error;
    ASSERT_EQ(out.Frames.size(), c.count);
    const TReplay want = Sample(5);
    for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(out.Frames[i].Keys, want.Frames[i].Keys);
  }
}

// Mutations of a good file, many of them: whatever the bytes, the reader returns, and it
// accepts only what writes back to the same bytes but for one gathering's tail at most,
// holding no more frames than the bytes.
TEST(ReplayFile, FuzzedFilesAreReadOrRefusedNeverMisread) {
  const std::vector<std::uint8_t> good = SerializeReplay(Sample(40));
  std::mt19937 rng(20);
  int accepted = 0, refused = 0;
  for (int iteration = 0; iteration < 200000; ++iteration) {
    std::vector<std::uint8_t> b = good;
    const int kind = static_cast<int>(rng() % 6);
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = b.empty() ? 0 : rng() % b.size();
      switch (kind) {
        case 0:  // flip a bit
          if (!b.empty()) b[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
          break;
        case 1:  // a random byte
          if (!b.empty()) b[at] = static_cast<std::uint8_t>(rng());
          break;
        case 2:  // cut the file
          b.resize(at);
          break;
        case 3:  // insert bytes
          b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), 1 + rng() % 12,
                   static_cast<std::uint8_t>(rng()));
          break;
        case 4:  // a new frame count
          if (b.size() >= ReplayHeaderBytes) PutU32(b, ReplayCountOffset, static_cast<std::uint32_t>(rng()) >> (rng() % 32));
          break;
        default:  // all random, of a random length
          b.resize(rng() % 600);
          for (auto& byte : b) byte = static_cast<std::uint8_t>(rng());
          if (rng() % 2 && b.size() >= 8) std::memcpy(b.data(), ReplayMagic, 8);
          break;
      }
    }
    TReplay out;
    std::string error;
    if (ParseReplay(b, out, error)) {
      ++accepted;
      ASSERT_LE(out.Frames.size() * ReplayFrameBytes, b.size());
      const std::vector<std::uint8_t> again = SerializeReplay(out);
      ASSERT_LE(again.size(), b.size());
      ASSERT_LE(b.size() - again.size(), ReplayGatherFrames * ReplayFrameBytes);
      ASSERT_TRUE(std::equal(again.begin(), again.end(), b.begin())) << "iteration " << iteration;
    } else {
      ++refused;
      ASSERT_FALSE(error.empty());
      ASSERT_EQ(error.find('\n'), std::string::npos);
    }
  }
  // Both ways out are taken, or the mutations test nothing.
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(refused, 100000);
}

TEST(ReplayFile, LoadsFromAFileAndSaysWhenItCannot) {
  const std::string path = TempPath("load");
  {
    const std::vector<std::uint8_t> bytes = SerializeReplay(Sample(100));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  TReplay r;
  std::string error;
  ASSERT_TRUE(LoadReplay(path, r, error)) << error;
  EXPECT_EQ(r.Frames.size(), 100u);
  std::filesystem::remove(path);

  EXPECT_FALSE(LoadReplay(path, r, error));
  EXPECT_EQ(error, "cannot open " + path);
  // A folder is said as one on every system (some open it, some do not).
  const std::string folder = std::filesystem::temp_directory_path().string();
  EXPECT_FALSE(LoadReplay(folder, r, error));
  EXPECT_EQ(error, folder + " is a directory, not a recording");
}

TEST(ReplayWriter, AFileCutOffAnyTimeReadsUpToItsLastSecond) {
  const std::string path = TempPath("writer");
  std::string error;
  std::string_view why;
  std::size_t total = 0;
  {
    TReplayWriter w;
    ASSERT_TRUE(w.Open(path, 1234, error)) << error;
    TReplay r;
    // The header alone is there at once: a game killed in its first second reads as
    // a recording of no frames.
    ASSERT_TRUE(ParseReplay(ReadAll(path), r, error)) << error;
    EXPECT_EQ(r.Seed, 1234u);
    EXPECT_EQ(r.GameVersion, GameVersion);
    EXPECT_TRUE(r.Frames.empty());

    // 59 sixtieths of a second stay gathered; the 60th makes a second, which is written.
    for (int i = 0; i < 59; ++i) ASSERT_TRUE(w.Add({1.0 / 60, PollLeft}, why));
    ASSERT_TRUE(ParseReplay(ReadAll(path), r, error)) << error;
    EXPECT_TRUE(r.Frames.empty());
    // Negative and not-a-number steps add no time.
    ASSERT_TRUE(w.Add({-5.0, 0}, why));
    ASSERT_TRUE(w.Add({std::numeric_limits<double>::quiet_NaN(), 0}, why));
    ASSERT_TRUE(ParseReplay(ReadAll(path), r, error)) << error;
    EXPECT_TRUE(r.Frames.empty());
    ASSERT_TRUE(w.Add({1.0 / 60 + 1e-9, PollRight}, why));
    ASSERT_TRUE(ParseReplay(ReadAll(path), r, error)) << error;
    ASSERT_EQ(r.Frames.size(), 62u);
    EXPECT_EQ(r.Frames[61].Keys, PollRight);

    // Steps of nothing fill the storage, which is written when full.
    std::size_t n = 62;
    while (ParseReplay(ReadAll(path), r, error) && r.Frames.size() == 62) {
      ASSERT_TRUE(w.Add({0.0, PollFire}, why));
      ASSERT_LT(++n, 100000u) << "the storage is never written";
    }
    EXPECT_GT(n, 1000u);
    EXPECT_EQ(r.Frames.size(), n);
    ASSERT_TRUE(w.Add({0.001, PollZap}, why));
    total = w.Frames();
    EXPECT_EQ(total, n + 1);
  }
  // The end writes what was gathered.
  TReplay r;
  ASSERT_TRUE(LoadReplay(path, r, error)) << error;
  EXPECT_EQ(r.Frames.size(), total);
  EXPECT_EQ(r.Frames.back().Keys, PollZap);
  std::filesystem::remove(path);
}

// The game killed after any of the writer's writes, or the disk filling up at any byte:
// the file reads back as every frame up to the last count written, and the writer says
// once, in one line, that recording stops.
TEST(ReplayWriter, AFileCutAfterAnyWriteReadsUpToItsLastCount) {
  // Three seconds of frames, one write of the frames and one of the count a second, after
  // the header: 7 writes.
  constexpr int Seconds = 3, PerSecond = 60;
  constexpr std::uint64_t Second = PerSecond * ReplayFrameBytes;
  struct Cut {
    const char* name;
    int writes;            // the writes that reach the file (-1: all)
    std::int64_t endBytes; // the disk's room (-1: enough)
    std::size_t frames;    // what the file reads back as
  } cuts[] = {
      {"after the header", 1, -1, 0},
      {"after the first frames, before their count", 2, -1, 0},
      {"after the first count", 3, -1, 60},
      {"after the second frames", 4, -1, 60},
      {"after the second count", 5, -1, 120},
      {"after the third frames", 6, -1, 120},
      {"no cut", -1, -1, 180},
      {"disk full inside the first second's frames", -1, ReplayHeaderBytes + 100, 0},
      {"disk full at a frame's end", -1, ReplayHeaderBytes + Second + 9 * 7, 60},
      {"disk full inside a frame", -1, ReplayHeaderBytes + 2 * Second + 9 * 30 + 4, 120},
      {"disk full right after two seconds", -1, ReplayHeaderBytes + 2 * Second, 120},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath("cut");
    std::string error;
    std::string_view why;
    int failures = 0;
    {
      TReplayWriter w;
      ASSERT_TRUE(w.Open(path, 99, error)) << error;
      platform_testing::LimitFileWrites(c.writes < 0 ? -1 : c.writes - 1, c.endBytes);
      for (int i = 0; i < Seconds * PerSecond; ++i) {
        if (!w.Add({1.0 / PerSecond + 1e-9, static_cast<std::uint8_t>(i % 32)}, why)) {
          ++failures;
          EXPECT_EQ(why, "cannot write the recording " + path + "; recording stops");
        }
      }
    }
    platform_testing::LimitFileWrites(-1, -1);
    EXPECT_EQ(failures, c.frames == Seconds * PerSecond ? 0 : 1);
    TReplay r;
    ASSERT_TRUE(LoadReplay(path, r, error)) << error;
    EXPECT_EQ(r.Seed, 99u);
    ASSERT_EQ(r.Frames.size(), c.frames);
    for (std::size_t i = 0; i < c.frames; ++i) ASSERT_EQ(r.Frames[i].Keys, i % 32) << "frame " << i;
    std::filesystem::remove(path);
  }
}

TEST(ReplayWriter, AFileThatCannotBeWrittenIsSaidInOneLine) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "kalvern-no-such-folder" / "sub" / "game.kvr").string();
  TReplayWriter w;
  std::string error;
  EXPECT_FALSE(w.Open(path, 1, error));
  std::string_view why;
  EXPECT_EQ(error, "cannot write the recording " + path);
  EXPECT_FALSE(w.IsOpen());
  // A writer that never opened takes frames and does nothing with them.
  EXPECT_TRUE(w.Add({0.01, 0}, why));
  EXPECT_TRUE(w.Flush(why));
}

// Storage in place of a file: a whole recording after every frame, each earlier moment's
// bytes a prefix of the later ones, and a game too long for it keeps its first part.
TEST(ReplayWriter, StorageIsAWholeRecordingAfterEachFrameAndKeepsTheFirstPartWhenFull) {
  TReplayStorage storage(5);
  // What the storage held before is overwritten.
  TReplayWriter first;
  first.Open(storage, 1);
  std::string error;
  std::string_view why;
  ASSERT_TRUE(first.Add({0.5, PollFire}, why));

  TReplayWriter w;
  w.Open(storage, 4321);
  TReplay r;
  ASSERT_TRUE(ParseReplay(storage.Bytes(), r, error)) << error;
  EXPECT_EQ(r.Seed, 4321u);
  EXPECT_EQ(r.GameVersion, GameVersion);
  EXPECT_TRUE(r.Frames.empty());
  std::vector<std::vector<std::uint8_t>> moments;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(w.Add({30.0 * i, static_cast<std::uint8_t>(i)}, why)) << why;
    moments.emplace_back(storage.Bytes().begin(), storage.Bytes().end());
    ASSERT_TRUE(ParseReplay(storage.Bytes(), r, error)) << error;
    ASSERT_EQ(r.Frames.size(), i + 1u);
    EXPECT_EQ(r.Frames[i].Step, 30.0 * i);
    EXPECT_EQ(r.Frames[i].Keys, i);
  }
  // The sixth frame does not fit: said once, in one line, and the five stay.
  EXPECT_FALSE(w.Add({0.01, PollLeft}, why));
  EXPECT_EQ(why, "the recording is full: it keeps the game's first 5 frames (0:00:04 of play); recording stops");
  EXPECT_FALSE(w.IsOpen());
  EXPECT_TRUE(w.Add({0.01, PollLeft}, why));
  EXPECT_TRUE(w.Flush(why));
  ASSERT_TRUE(ParseReplay(storage.Bytes(), r, error)) << error;
  EXPECT_EQ(r.Frames.size(), 5u);
  const std::vector<std::uint8_t> last(storage.Bytes().begin(), storage.Bytes().end());
  for (std::size_t i = 0; i < moments.size(); ++i) {
    std::vector<std::uint8_t> then(last.begin(), last.begin() + static_cast<std::ptrdiff_t>(moments[i].size()));
    PutU32(then, ReplayCountOffset, static_cast<std::uint32_t>(i + 1));
    EXPECT_EQ(then, moments[i]) << "after frame " << i;
  }
}

}  // namespace
