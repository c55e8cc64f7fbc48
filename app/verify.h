#pragma once
// Running a recorded game without presenting it, as fast as it goes, and what proves how
// it went: hashes of every picture and of the sound.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/replay_file.h"

class TForm1;

// A 64-bit hash of a stream of blocks: each block is hashed on its own (eight lanes over
// its 64-bit little-endian words, stripes of zeros adding nothing, the bytes left over
// apart), then folded into the stream's value in order. Not for security: two different streams that meet by chance
// do so once in about 2^64.
class TStreamHash {
 public:
  void AddBlock(const void* data, std::size_t bytes);
  std::uint64_t Value() const { return value_; }

 private:
  std::uint64_t value_ = 0x6B616C7665726E21ull;
};

struct TVerifyResult {
  std::uint64_t Frames = 0;
  std::int32_t Score = 0, Level = 0, Lives = 0;
  std::uint64_t Video = 0;  // every frame's 1024 x 768 back buffer, 32-bit words row by row
  std::uint64_t Audio = 0;  // the 16-bit stream, 512 samples to a block
};

// "frames F score S level L lives N video H1 audio H2", the hashes in 16 hex digits.
std::string VerifyLine(const TVerifyResult& result);

// Plays the recording on a window just created (FormCreate has run, no frame yet): every
// frame as the frame loop runs it, but with the recorded step and keys, without presenting
// and without waiting. Sound is made as a device at exactly AudioSampleRate would take it,
// with no device: each buffer of AudioBufferSamples is synthesised when the game clock
// reaches its start, before that frame's step (so a cue lands in the buffer after its
// frame's). The window's own audio output is closed first and the synthesiser starts as
// at creation. A frame whose keys hold Esc is the last, as in the game.
TVerifyResult VerifyReplay(TForm1& form, std::unique_ptr<TReplay> replay);
