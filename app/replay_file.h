#pragma once
// Recorded games: the file format, its reader and its writer.
//
// A recording is little-endian throughout:
//   offset  size  field
//   0       8     magic "KALVREPL"
//   8       4     format version (ReplayFormatVersion)
//   12      16    game version that recorded it, ASCII, padded with zero bytes
//   28      4     the random generator's seed
//   32      4     frame count N
//   36      9 N   the frames: the measured step (IEEE 754 double, seconds, before the
//                 clamp, so it may be negative, huge or not a number) and the keys as
//                 polled after the focus gate (Poll* bits)
// The writer puts each gathering of frames down before the count that covers them, so a
// file cut off (the game killed, the disk full) holds the counted frames and after them
// at most one gathering's bytes, perhaps ending inside a frame. The reader takes the N
// counted frames and lets such a tail be: at most ReplayGatherFrames frames' bytes, its
// whole frames' keys known. Everything else is refused as damaged: fewer bytes than N
// frames, a longer tail, unknown key bits anywhere, a header that is not one, or more
// than ReplayMaxFrames frames.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/poll_keys.h"
#include "platform/files.h"

inline constexpr char ReplayMagic[8] = {'K', 'A', 'L', 'V', 'R', 'E', 'P', 'L'};
inline constexpr std::uint32_t ReplayFormatVersion = 1;
inline constexpr std::size_t ReplayVersionBytes = 16;
inline constexpr std::size_t ReplayHeaderBytes = 36;
inline constexpr std::size_t ReplayCountOffset = 32;
inline constexpr std::size_t ReplayFrameBytes = 9;
// The most frames the writer gathers before it writes them: the longest tail a cut leaves.
inline constexpr std::size_t ReplayGatherFrames = 4096;
// The most frames a recording holds (155 hours at 60 a second): what every build can keep
// in memory. The writer stops there and the reader refuses a count above it.
inline constexpr std::uint32_t ReplayMaxFrames = std::uint32_t{1} << 25;

struct TReplayFrame {
  double Step;        // seconds, as measured
  std::uint8_t Keys;  // Poll* bits
};

struct TReplay {
  std::string GameVersion;
  std::uint32_t Seed = 0;
  std::vector<TReplayFrame> Frames;
};

// Parses a whole recording, as above. False with a one-line reason in error (and out
// untouched) when the bytes are not one: wrong magic or format version, a header or
// frames cut short, too many bytes beyond the frames, a frame with unknown key bits, a
// version text that is not printable ASCII. Allocates only for frames the bytes really
// hold.
bool ParseReplay(std::span<const std::uint8_t> bytes, TReplay& out, std::string& error);

// Reads the file at path (UTF-8) as ParseReplay reads bytes, with the same reasons, and
// those of the file itself: "cannot open PATH", "PATH is a directory, not a recording",
// "cannot read PATH". The header is read and checked first, then the frames it counts
// and at most one gathering after them; nothing more is read, so a device or a pipe that
// never ends is refused or read as far as its count. A regular file shorter than its count
// is refused before any frame is read.
bool LoadReplay(const std::string& path, TReplay& out, std::string& error);

// The bytes of a recording, as the writer below lays them out (tests and tools).
std::vector<std::uint8_t> SerializeReplay(const TReplay& replay);

// Memory a recording is written into in place of a file, where there is no file to write
// (a browser's page keeps its games so): room for the header and MaxFrames frames, taken
// when it is made. Bytes() is a whole recording at every moment, of the frames written so
// far; a frame once written never changes, so the bytes of an earlier moment are a prefix
// of today's with their count (at ReplayCountOffset) set back.
class TReplayStorage {
 public:
  explicit TReplayStorage(std::uint32_t maxFrames);
  std::span<const std::uint8_t> Bytes() const { return {bytes_.data(), used_}; }
  std::uint32_t MaxFrames() const { return maxFrames_; }

 private:
  friend class TReplayWriter;
  std::vector<std::uint8_t> bytes_;
  std::size_t used_ = 0;
  std::uint32_t maxFrames_;
};

// Writes a recording as the game goes. Frames gather in fixed storage and reach the file
// when a second of measured time has gathered or ReplayGatherFrames have, and at the end;
// each write puts the frames down first and then the count that covers them, so a file
// cut off at any moment (the process killed, the disk full) still reads, up to its last
// count. Adding a frame never allocates. After a failed write it records nothing more.
class TReplayWriter {
 public:
  TReplayWriter() = default;
  ~TReplayWriter();  // writes what is gathered
  TReplayWriter(const TReplayWriter&) = delete;
  TReplayWriter& operator=(const TReplayWriter&) = delete;

  // Creates (or empties) the file and writes the header with no frames. False with a
  // one-line reason in error when the file cannot be written.
  bool Open(const std::string& path, std::uint32_t seed, std::string& error);
  // Records into storage instead, from its start (what it held is overwritten), each
  // frame as it is added. A game longer than the storage keeps its first MaxFrames frames:
  // the frame after them fails as a write does, saying so.
  void Open(TReplayStorage& storage, std::uint32_t seed);
  bool IsOpen() const { return open_; }
  // Appends one frame. False, once, when this or an earlier write failed: error then
  // holds the reason (text the writer keeps until it is opened again or goes), and the
  // writer is closed. Neither call allocates, so a game never does while it records.
  bool Add(const TReplayFrame& frame, std::string_view& error);
  // Writes the gathered frames and the count now. False as for Add.
  bool Flush(std::string_view& error);
  std::uint32_t Frames() const { return written_ + pending_; }
  std::uint32_t Seed() const { return seed_; }

 private:
  static constexpr double FlushSeconds = 1.0;

  TFile file_;
  TReplayStorage* storage_ = nullptr;  // instead of file_
  bool open_ = false;
  // The reasons a write can fail with, made when the file is opened.
  std::string cannotWrite_;
  std::string fileFull_;
  // The reason the storage is full, written in place when it fills.
  char storageFull_[128] = {};
  std::uint32_t seed_ = 0;
  std::uint32_t written_ = 0;
  std::uint32_t pending_ = 0;
  double pendingSeconds_ = 0;
  double seconds_ = 0;  // measured time of every frame written
  std::uint8_t buffer_[ReplayGatherFrames * ReplayFrameBytes] = {};
};
