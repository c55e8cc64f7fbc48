// Recorded games: reading and writing the file.
#include "app/replay_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/version.h"

namespace {
// Converts recordings between memory and a little-endian file: a fixed header, then frames of
// equal size holding the step's bits and a key byte. LoadReplay gathers the file's bytes and
// ParseReplay checks them before it fills the caller's TReplay; SerializeReplay builds the same
// layout in one go. TReplayWriter writes it during play: Open puts down a header that counts no
// frames, Add buffers frames, and Flush appends them and then updates the count.
std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// Lowest byte first whatever the machine's own order: 0x0102 is stored as 02 01 00 00.
void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// The bits of a double and back (std::bit_cast, which one of the toolchains lacks).
std::uint64_t BitsOf(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof(bits));
  return bits;
}
double DoubleOf(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof(v));
  return v;
}

// The step is kept bit for bit, so a replay clamps exactly the value the recorded frame had, even
// a negative one or one that is not a number.
void PutFrame(std::uint8_t* p, const TReplayFrame& f) {
  const std::uint64_t bits = BitsOf(f.Step);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  p[8] = f.Keys;
}

// The header with a frame count, for the game version running now unless given.
void PutHeader(std::uint8_t (&h)[ReplayHeaderBytes], std::string_view version, std::uint32_t seed,
               std::uint32_t frames) {
  // The zeros also pad a short version text; ParseReplay refuses a field with anything else after
  // its first zero byte. A version that fills the field has no terminator.
  std::memset(h, 0, sizeof(h));
  std::memcpy(h, ReplayMagic, sizeof(ReplayMagic));
  PutU32(h + 8, ReplayFormatVersion);
  std::memcpy(h + 12, version.data(), std::min(version.size(), ReplayVersionBytes));
  PutU32(h + 28, seed);
  PutU32(h + ReplayCountOffset, frames);
}

// Going through char8_t makes the path read as UTF-8 instead of in the platform's narrow encoding.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
}  // namespace

// Everything is built in locals and moved into out at the very end, so a failed parse leaves out
// as it was.
bool ParseReplay(std::span<const std::uint8_t> bytes, TReplay& out, std::string& error) {
  if (bytes.size() < sizeof(ReplayMagic) ||
      std::memcmp(bytes.data(), ReplayMagic, sizeof(ReplayMagic)) != 0) {
    error = "not a KALVERN recording";
    return false;
  }
  if (bytes.size() < ReplayHeaderBytes) {
    error = "the recording's header is cut short";
    return false;
  }
  const std::uint8_t* h = bytes.data();
  const std::uint32_t format = ReadU32(h + 8);
  if (format != ReplayFormatVersion) {
    error = "recording format " + std::to_string(format) + " is not known (this program reads " +
            std::to_string(ReplayFormatVersion) + ")";
    return false;
  }
  std::string version;
  for (std::size_t i = 0; i < ReplayVersionBytes; ++i) {
    const std::uint8_t c = h[12 + i];
    if (c == 0) {
      // Padding to the end: nothing after the first zero byte.
      for (std::size_t j = i; j < ReplayVersionBytes; ++j) {
        if (h[12 + j] != 0) {
          error = "the recording's game version is malformed";
          return false;
        }
      }
      break;
    }
    if (c < 0x21 || c > 0x7E) {
      error = "the recording's game version is malformed";
      return false;
    }
    version.push_back(static_cast<char>(c));
  }
  const std::uint32_t seed = ReadU32(h + 28);
  const std::uint64_t count = ReadU32(h + ReplayCountOffset);
  // The division drops a partial frame. With two frames and four stray bytes held is 2: a count of
  // 3 fails here, and a count of 2 fails the exact size test below.
  const std::uint64_t held = (bytes.size() - ReplayHeaderBytes) / ReplayFrameBytes;
  if (count > held) {
    error = "the recording claims " + std::to_string(count) + " frames but holds " +
            std::to_string(held);
    return false;
  }
  if (bytes.size() != ReplayHeaderBytes + count * ReplayFrameBytes) {
    error = "the recording has bytes beyond its " + std::to_string(count) + " frames";
    return false;
  }
  std::vector<TReplayFrame> frames;
  frames.reserve(static_cast<std::size_t>(count));  // bounded by the bytes held, checked above
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* p = h + ReplayHeaderBytes + i * ReplayFrameBytes;
    std::uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= static_cast<std::uint64_t>(p[k]) << (8 * k);
    // A key byte of 64 or more has a bit outside the known mask and is refused. The step is not
    // checked, since ClampFrameStep and PaceOf cope with any value.
    if ((p[8] & ~PollKeysKnown) != 0) {
      error = "frame " + std::to_string(i) + " of the recording has unknown keys";
      return false;
    }
    frames.push_back({DoubleOf(bits), p[8]});
  }
  out.GameVersion = std::move(version);
  out.Seed = seed;
  out.Frames = std::move(frames);
  return true;
}

bool LoadReplay(const std::string& path, TReplay& out, std::string& error) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  // Read in pieces, so what is kept is what the file really holds, whatever size it
  // claims to have (a pipe or a device claims none).
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t Piece = 1 << 16;
  // Beyond this no recording of a game comes close (days of play).
  constexpr std::size_t MaxBytes = std::size_t{1} << 30;
  while (in) {
    const std::size_t had = bytes.size();
    // Tested before each piece, so a file of exactly MaxBytes is refused too: its last full piece
    // does not yet reach the end of the stream.
    if (had >= MaxBytes) {
      error = path + " is too large for a recording";
      return false;
    }
    bytes.resize(had + Piece);
    in.read(reinterpret_cast<char*>(bytes.data() + had), Piece);
    // Trims the piece to what arrived. A file of 70000 bytes grows to 65536 and then by 4464; that
    // short read also ends the loop.
    bytes.resize(had + static_cast<std::size_t>(in.gcount()));
  }
  // A short last read sets the fail bit as well, so only bad() tells a real read error from the
  // end of the file.
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return ParseReplay(bytes, out, error);
}

// The replay's own version goes into the header, not the running one, and the count is final at
// once because all frames are known.
std::vector<std::uint8_t> SerializeReplay(const TReplay& replay) {
  std::vector<std::uint8_t> bytes(ReplayHeaderBytes + replay.Frames.size() * ReplayFrameBytes);
  std::uint8_t header[ReplayHeaderBytes];
  PutHeader(header, replay.GameVersion, replay.Seed, static_cast<std::uint32_t>(replay.Frames.size()));
  std::memcpy(bytes.data(), header, ReplayHeaderBytes);
  for (std::size_t i = 0; i < replay.Frames.size(); ++i) {
    PutFrame(bytes.data() + ReplayHeaderBytes + i * ReplayFrameBytes, replay.Frames[i]);
  }
  return bytes;
}

TReplayWriter::~TReplayWriter() {
  std::string ignored;  // the game is over: there is no one left to tell
  // Writes the frames still waiting in the buffer, which would otherwise be missing from the file.
  if (open_) Flush(ignored);
}

bool TReplayWriter::Open(const std::string& path, std::uint32_t seed, std::string& error) {
  path_ = path;
  file_.open(PathOf(path), std::ios::binary | std::ios::out | std::ios::trunc);
  std::uint8_t header[ReplayHeaderBytes];
  // A count of zero makes the file a valid, empty recording until the first flush.
  PutHeader(header, GameVersion, seed, 0);
  if (file_) file_.write(reinterpret_cast<const char*>(header), sizeof(header));
  // Flushing now lets a write error show here, before the game starts.
  if (file_) file_.flush();
  if (!file_) {
    file_.close();
    error = "cannot write the recording " + path;
    return false;
  }
  open_ = true;
  seed_ = seed;
  written_ = pending_ = 0;
  pendingSeconds_ = 0;
  return true;
}

bool TReplayWriter::Add(const TReplayFrame& frame, std::string& error) {
  // A closed writer accepts frames silently, so a failure is reported once.
  if (!open_) return true;
  // The header counts frames in 32 bits, so one more could not be counted.
  if (written_ + pending_ == UINT32_MAX) {
    open_ = false;
    file_.close();
    error = "the recording " + path_ + " is full; recording stops";
    return false;
  }
  PutFrame(buffer_ + pending_ * ReplayFrameBytes, frame);
  ++pending_;
  // A step that is negative or not a number adds no time; a huge one flushes at once.
  if (frame.Step > 0) pendingSeconds_ += frame.Step;
  // Flushing as soon as the buffer is full guarantees room for the next frame.
  if (pending_ == PendingFrames || pendingSeconds_ >= FlushSeconds) return Flush(error);
  return true;
}

bool TReplayWriter::Flush(std::string& error) {
  if (!open_) return true;
  if (pending_ > 0) {
    file_.write(reinterpret_cast<const char*>(buffer_), pending_ * ReplayFrameBytes);
    file_.flush();
    std::uint8_t count[4];
    // The count follows the frames it covers, because ParseReplay refuses a count larger than the
    // frames held.
    PutU32(count, written_ + pending_);
    file_.seekp(ReplayCountOffset);
    file_.write(reinterpret_cast<const char*>(count), sizeof(count));
    // Back to the end, or the next batch would overwrite the file from just after the count.
    file_.seekp(0, std::ios::end);
    file_.flush();
  }
  // Stream errors persist, so this one test covers every write and seek above; the totals move on
  // only after success.
  if (!file_) {
    open_ = false;
    file_.close();
    error = "cannot write the recording " + path_ + "; recording stops";
    return false;
  }
  written_ += pending_;
  pending_ = 0;
  pendingSeconds_ = 0;
  return true;
}
