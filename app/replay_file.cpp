// Recorded games: reading and writing the file.
#include "app/replay_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/version.h"

namespace {
// Assembles the value low byte first, whatever the machine's own order. Each byte is widened
// before its shift: a plain uint8_t would become a signed int, and a top byte of 0x80 or more
// would land in the sign bit.
std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// The inverse of ReadU32: 0x01020304 goes down as 04 03 02 01.
void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// The bits of a double and back (std::bit_cast, which one of the toolchains lacks).
std::uint64_t BitsOf(double v) {
  std::uint64_t bits;
  // Copying the bytes keeps every bit pattern and avoids reading a double through an integer
  // pointer, which the language leaves undefined.
  std::memcpy(&bits, &v, sizeof(bits));
  return bits;
}
double DoubleOf(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof(v));
  return v;
}

// Packs a frame field by field into ReplayFrameBytes bytes, so neither struct padding nor the
// machine's byte order reaches the recording. ReadReplay unpacks the step the same way round.
void PutFrame(std::uint8_t* p, const TReplayFrame& f) {
  const std::uint64_t bits = BitsOf(f.Step);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  p[8] = f.Keys;
}

// The header with a frame count, for the game version running now unless given.
void PutHeader(std::uint8_t (&h)[ReplayHeaderBytes], std::string_view version, std::uint32_t seed,
               std::uint32_t frames) {
  // The zeros are the padding after the version text. ReadReplay refuses a header with anything
  // else there.
  std::memset(h, 0, sizeof(h));
  std::memcpy(h, ReplayMagic, sizeof(ReplayMagic));
  PutU32(h + 8, ReplayFormatVersion);
  // A longer version is cut to 16 bytes. One of exactly 16 has no zero after it, which the reader
  // allows for by stopping at the field's end.
  std::memcpy(h + 12, version.data(), std::min(version.size(), ReplayVersionBytes));
  PutU32(h + 28, seed);
  PutU32(h + ReplayCountOffset, frames);
}

// Hands a recording's bytes over in pieces, as a file does.
class TByteSource {
 public:
  explicit TByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::int64_t KnownSize() const { return static_cast<std::int64_t>(bytes_.size()); }
  // Gives fewer bytes than asked for only at the end of the span, and 0 from then on. ReadReplay
  // takes a short read as the end in the same way.
  std::size_t Read(void* data, std::size_t bytes) {
    const std::size_t n = std::min(bytes, bytes_.size() - at_);
    std::memcpy(data, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  bool Failed() const { return false; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

std::string UnknownKeys(std::uint64_t frame) {
  return "frame " + std::to_string(frame) + " of the recording has unknown keys";
}
std::string ClaimsMore(std::uint64_t count, std::uint64_t held) {
  return "the recording claims " + std::to_string(count) + " frames but holds " + std::to_string(held);
}

// The one reader of a recording, from bytes or from a file: the header first, then exactly
// the counted frames, then at most one gathering's tail. cannotRead is the reason for a
// source that fails.
template <class Source>
bool ReadReplay(Source& in, const std::string& cannotRead, TReplay& out, std::string& error) {
  std::uint8_t h[ReplayHeaderBytes];
  const std::size_t got = in.Read(h, sizeof(h));
  // Asked before the bytes are judged, so that a failing disk is not reported as a file of the
  // wrong kind.
  if (in.Failed()) {
    error = cannotRead;
    return false;
  }
  // The length is compared first because a short read leaves the rest of h unset.
  if (got < sizeof(ReplayMagic) || std::memcmp(h, ReplayMagic, sizeof(ReplayMagic)) != 0) {
    error = "not a KALVERN recording";
    return false;
  }
  if (got < ReplayHeaderBytes) {
    error = "the recording's header is cut short";
    return false;
  }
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
    // Printable ASCII without the space, so 0x20 is refused too. A field of zeros alone passes and
    // gives an empty version.
    if (c < 0x21 || c > 0x7E) {
      error = "the recording's game version is malformed";
      return false;
    }
    version.push_back(static_cast<char>(c));
  }
  const std::uint32_t seed = ReadU32(h + 28);
  const std::uint64_t count = ReadU32(h + ReplayCountOffset);
  // Bounds the count before it sizes any allocation or enters the arithmetic below.
  if (count > ReplayMaxFrames) {
    error = "the recording claims " + std::to_string(count) + " frames, more than the " +
            std::to_string(ReplayMaxFrames) + " a recording holds";
    return false;
  }
  constexpr std::uint64_t TailBytes = ReplayGatherFrames * ReplayFrameBytes;
  const auto tooLong = [&] { return "the recording has bytes beyond its " + std::to_string(count) + " frames"; };
  // What a regular file holds is known before a frame is read.
  if (const std::int64_t size = in.KnownSize(); size >= static_cast<std::int64_t>(ReplayHeaderBytes)) {
    // For example, a 58-byte file has a body of 22 bytes, which is 2 whole frames and 4 bytes
    // over. A count of 3 is refused as claiming more than it holds; a count of 2 passes with a
    // tail of 4.
    const std::uint64_t body = static_cast<std::uint64_t>(size) - ReplayHeaderBytes;
    if (count > body / ReplayFrameBytes) {
      error = ClaimsMore(count, body / ReplayFrameBytes);
      return false;
    }
    if (body - count * ReplayFrameBytes > TailBytes) {
      error = tooLong();
      return false;
    }
  }

  std::vector<TReplayFrame> frames;
  if (in.KnownSize() >= 0) frames.reserve(static_cast<std::size_t>(count));  // held, checked above
  // The frames in pieces, then the tail as one more piece: it is no longer than one.
  std::uint8_t piece[TailBytes + 1];
  std::uint64_t index = 0;
  for (std::uint64_t left = count; left > 0;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, ReplayGatherFrames)) * ReplayFrameBytes;
    const std::size_t n = in.Read(piece, want);
    if (in.Failed()) {
      error = cannotRead;
      return false;
    }
    const std::size_t whole = n / ReplayFrameBytes;
    // A pipe's frames arrive before it says how many: room grows with them, never past the count.
    if (frames.capacity() < frames.size() + whole) {
      // Asks for double the room, but at least what this piece needs and at most the count. With
      // 10000 frames from a pipe the requests are 4096, 8192 and then 10000 instead of 16384.
      frames.reserve(static_cast<std::size_t>(
          std::min<std::uint64_t>(count, std::max<std::size_t>(2 * frames.capacity(), frames.size() + whole))));
    }
    for (std::size_t k = 0; k < whole; ++k, ++index) {
      const std::uint8_t* p = piece + k * ReplayFrameBytes;
      std::uint64_t bits = 0;
      for (int b = 0; b < 8; ++b) bits |= static_cast<std::uint64_t>(p[b]) << (8 * b);
      // One unknown bit refuses the whole recording, not just the frame.
      if ((p[8] & ~PollKeysKnown) != 0) {
        error = UnknownKeys(index);
        return false;
      }
      frames.push_back({DoubleOf(bits), p[8]});
    }
    // Tested after the piece's whole frames are unpacked, so index is now the number of frames
    // really held, the figure the message gives.
    if (n < want) {
      error = ClaimsMore(count, index);
      return false;
    }
    left -= whole;
  }
  // Asks for one byte more than the longest tail allowed. Getting that byte proves the tail too
  // long without reading further, which matters for a source that never ends.
  const std::size_t tail = in.Read(piece, sizeof(piece));
  if (in.Failed()) {
    error = cannotRead;
    return false;
  }
  if (tail > TailBytes) {
    error = tooLong();
    return false;
  }
  // Frames in the tail are checked but not kept. A tail of 22 bytes has the keys of 2 frames
  // checked and its last 4 bytes ignored. Their numbers in a message go on from the counted
  // frames.
  for (std::size_t k = 0; k < tail / ReplayFrameBytes; ++k) {
    if ((piece[k * ReplayFrameBytes + 8] & ~PollKeysKnown) != 0) {
      error = UnknownKeys(count + k);
      return false;
    }
  }
  // The first touch of out: every refusal has returned by now, so a failed read leaves the
  // caller's replay as it was.
  out.GameVersion = std::move(version);
  out.Seed = seed;
  out.Frames = std::move(frames);
  return true;
}
}  // namespace

bool ParseReplay(std::span<const std::uint8_t> bytes, TReplay& out, std::string& error) {
  // TByteSource never reports a failure, so the reason passed for one goes unused.
  TByteSource in(bytes);
  return ReadReplay(in, {}, out, error);
}

bool LoadReplay(const std::string& path, TReplay& out, std::string& error) {
  TFile in;
  switch (in.OpenRead(path)) {
    case TFileOpen::foOpened:
      return ReadReplay(in, "cannot read " + path, out, error);
    case TFileOpen::foDirectory:
      error = path + " is a directory, not a recording";
      return false;
    case TFileOpen::foMissing:
      break;
  }
  error = "cannot open " + path;
  return false;
}

// Lays out the header and every frame with the writer's own helpers, and leaves no tail. Two
// frames make 36 + 18 = 54 bytes, the second starting at offset 45.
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

// Takes all the room at once, so that adding a frame needs no allocation. used_ stays 0, and
// Bytes() empty, until a writer opens the storage.
TReplayStorage::TReplayStorage(std::uint32_t maxFrames)
    : bytes_(ReplayHeaderBytes + std::size_t{maxFrames} * ReplayFrameBytes), maxFrames_(maxFrames) {}

TReplayWriter::~TReplayWriter() {
  std::string_view ignored;  // the game is over: there is no one left to tell
  if (open_) Flush(ignored);
}

bool TReplayWriter::Open(const std::string& path, std::uint32_t seed, std::string& error) {
  // Both reasons are built here because Add and Flush hand out views of them and must not
  // allocate.
  cannotWrite_ = "cannot write the recording " + path + "; recording stops";
  fileFull_ = "the recording " + path + " is full; recording stops";
  std::uint8_t header[ReplayHeaderBytes];
  // A count of 0 makes the file a valid, empty recording from the moment its header is down.
  PutHeader(header, GameVersion, seed, 0);
  if (!file_.Create(path) || !file_.WriteAt(0, header, sizeof(header))) {
    file_.Close();
    error = "cannot write the recording " + path;
    return false;
  }
  open_ = true;
  seed_ = seed;
  written_ = pending_ = 0;
  pendingSeconds_ = seconds_ = 0;
  return true;
}

void TReplayWriter::Open(TReplayStorage& storage, std::uint32_t seed) {
  // Only the address is kept, so the storage must outlive the recording into it.
  storage_ = &storage;
  std::uint8_t header[ReplayHeaderBytes];
  PutHeader(header, GameVersion, seed, 0);
  std::memcpy(storage.bytes_.data(), header, sizeof(header));
  // Frames of an earlier recording may still lie beyond the header, but used_ keeps them out of
  // Bytes().
  storage.used_ = ReplayHeaderBytes;
  open_ = true;
  seed_ = seed;
  written_ = pending_ = 0;
  pendingSeconds_ = seconds_ = 0;
}

bool TReplayWriter::Add(const TReplayFrame& frame, std::string_view& error) {
  // A closed writer accepts and drops frames, which is why a failure is reported just once.
  if (!open_) return true;
  if (written_ + pending_ == ReplayMaxFrames) {
    // Must come before open_ is cleared: on a closed writer Flush does nothing, and the gathered
    // frames would be lost.
    Flush(error);
    open_ = false;
    file_.Close();
    error = fileFull_;
    return false;
  }
  if (storage_) {
    if (written_ == storage_->maxFrames_) {
      open_ = false;
      // Whole seconds, the fraction dropped: 3725.8 becomes 3725 and prints as 1:02:05.
      const auto s = static_cast<long long>(seconds_);
      const int n = std::snprintf(storageFull_, sizeof(storageFull_),
                                  "the recording is full: it keeps the game's first %u frames "
                                  "(%lld:%02lld:%02lld of play); recording stops",
                                  static_cast<unsigned>(written_), s / 3600, s / 60 % 60, s % 60);
      // snprintf returns the length it wanted, which can exceed the buffer, or a negative number
      // on error. The clamp keeps the view within the text stored.
      error = std::string_view(storageFull_, static_cast<std::size_t>(std::clamp(
                                                 n, 0, static_cast<int>(sizeof(storageFull_)) - 1)));
      return false;
    }
    std::uint8_t* bytes = storage_->bytes_.data();
    // The third frame, with written_ at 2, goes to offset 36 + 18 = 54. The count and used_ follow
    // it, so they cover only finished frames. Nothing is left pending in this mode, so Flush has
    // nothing to write.
    PutFrame(bytes + ReplayHeaderBytes + std::size_t{written_} * ReplayFrameBytes, frame);
    ++written_;
    PutU32(bytes + ReplayCountOffset, written_);
    storage_->used_ = ReplayHeaderBytes + std::size_t{written_} * ReplayFrameBytes;
    if (frame.Step > 0) seconds_ += std::min(frame.Step, 1.0);  // a stall counts as it replays
    return true;
  }
  PutFrame(buffer_ + pending_ * ReplayFrameBytes, frame);
  ++pending_;
  // A step that is negative or not a number adds no time; a huge one flushes at once.
  if (frame.Step > 0) pendingSeconds_ += frame.Step;
  // The frame limit also guards buffer_, which has room for exactly that many. At 60 frames a
  // second the time limit comes first, after about 60 frames.
  if (pending_ == ReplayGatherFrames || pendingSeconds_ >= FlushSeconds) return Flush(error);
  return true;
}

bool TReplayWriter::Flush(std::string_view& error) {
  if (!open_) return true;
  if (pending_ > 0) {
    // The frames first, then the count that covers them: a cut between the two leaves
    // the frames as a tail the reader lets be.
    std::uint8_t count[4];
    PutU32(count, written_ + pending_);
    // The place follows from written_ and not from a file position. With 60 frames written and 60
    // pending, the new ones go to 36 + 540 = 576 and the count becomes 120.
    const std::uint64_t end = ReplayHeaderBytes + std::uint64_t{written_} * ReplayFrameBytes;
    // If the frames fail, the count is not attempted, and the old one in the file still covers
    // only frames written earlier.
    if (!file_.WriteAt(end, buffer_, pending_ * ReplayFrameBytes) ||
        !file_.WriteAt(ReplayCountOffset, count, sizeof(count))) {
      open_ = false;
      file_.Close();
      error = cannotWrite_;
      return false;
    }
  }
  // Moves on only after both writes succeeded, as the next flush takes its offset from written_.
  written_ += pending_;
  pending_ = 0;
  pendingSeconds_ = 0;
  return true;
}
