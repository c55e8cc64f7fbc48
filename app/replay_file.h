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
// The file holds exactly N frames; anything else is refused.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "app/poll_keys.h"

inline constexpr char ReplayMagic[8] = {'K', 'A', 'L', 'V', 'R', 'E', 'P', 'L'};
inline constexpr std::uint32_t ReplayFormatVersion = 1;
inline constexpr std::size_t ReplayVersionBytes = 16;
inline constexpr std::size_t ReplayHeaderBytes = 36;
inline constexpr std::size_t ReplayCountOffset = 32;
inline constexpr std::size_t ReplayFrameBytes = 9;

struct TReplayFrame {
  double Step;        // seconds, as measured
  std::uint8_t Keys;  // Poll* bits
};

struct TReplay {
  std::string GameVersion;
  std::uint32_t Seed = 0;
  std::vector<TReplayFrame> Frames;
};

// Parses a whole recording. False with a one-line reason in error (and out untouched)
// when the bytes are not one: wrong magic or format version, a header or frames cut
// short, bytes beyond the frames, a frame with unknown key bits, a version text that is
// not printable ASCII. Allocates only for frames the bytes really hold.
bool ParseReplay(std::span<const std::uint8_t> bytes, TReplay& out, std::string& error);

// Reads and parses the file at path (UTF-8). False with a one-line reason in error.
bool LoadReplay(const std::string& path, TReplay& out, std::string& error);

// The bytes of a recording, as the writer below lays them out (tests and tools).
std::vector<std::uint8_t> SerializeReplay(const TReplay& replay);

// Writes a recording as the game goes. Frames gather in fixed storage and reach the file
// when a second of measured time has gathered or the storage is full, and at the end;
// each write puts the frames down first and then the count that covers them, so a file
// cut off at any moment (the process killed) still reads, up to its last write. Adding a
// frame never allocates. After a failed write it records nothing more.
class TReplayWriter {
 public:
  TReplayWriter() = default;
  ~TReplayWriter();  // writes what is gathered
  TReplayWriter(const TReplayWriter&) = delete;
  TReplayWriter& operator=(const TReplayWriter&) = delete;

  // Creates (or empties) the file and writes the header with no frames. False with a
  // one-line reason in error when the file cannot be written.
  bool Open(const std::string& path, std::uint32_t seed, std::string& error);
  bool IsOpen() const { return open_; }
  // Appends one frame. False, once, when this or an earlier write failed: error then
  // holds the reason, and the writer is closed.
  bool Add(const TReplayFrame& frame, std::string& error);
  // Writes the gathered frames and the count now. False as for Add.
  bool Flush(std::string& error);
  std::uint32_t Frames() const { return written_ + pending_; }
  std::uint32_t Seed() const { return seed_; }

 private:
  static constexpr std::size_t PendingFrames = 4096;
  static constexpr double FlushSeconds = 1.0;

  std::ofstream file_;
  bool open_ = false;
  std::string path_;
  std::uint32_t seed_ = 0;
  std::uint32_t written_ = 0;
  std::uint32_t pending_ = 0;
  double pendingSeconds_ = 0;
  std::uint8_t buffer_[PendingFrames * ReplayFrameBytes] = {};
};
