// Verifying a recording: the frames without a window, and their hashes.
#include "app/verify.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "app/Unit1.h"
#include "platform/runtime.h"

namespace {
constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;

constexpr std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// The final mix of MurmurHash3: every input bit reaches every output bit.
constexpr std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}

std::uint64_t Load64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}
}  // namespace

void TStreamHash::AddBlock(const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  // Four lanes that do not wait on one another, so the multiplies overlap.
  std::uint64_t lane[4] = {Prime1, Prime2, Rotl(Prime1, 17), Rotl(Prime2, 41)};
  std::size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    for (int k = 0; k < 4; ++k) lane[k] = Rotl((lane[k] ^ Load64(p + i + 8 * k)) * Prime1, 31);
  }
  std::uint64_t rest = 0;
  for (int shift = 0; i < bytes; ++i, shift = (shift + 8) % 64) {
    rest ^= static_cast<std::uint64_t>(p[i]) << shift;
    if (shift == 56) rest = Rotl(rest * Prime2, 27);
  }
  const std::uint64_t block =
      Mix(lane[0] ^ Rotl(lane[1], 16) ^ Rotl(lane[2], 32) ^ Rotl(lane[3], 48) ^ Mix(rest) ^ bytes);
  value_ = Mix((value_ ^ block) * Prime2 + Prime1);
}

std::string VerifyLine(const TVerifyResult& r) {
  char line[160];
  std::snprintf(line, sizeof(line),
                "frames %" PRIu64 " score %" PRId32 " level %" PRId32 " lives %" PRId32
                " video %016" PRIx64 " audio %016" PRIx64,
                r.Frames, r.Score, r.Level, r.Lives, r.Video, r.Audio);
  return line;
}

// The friend of the window that plays a recording through it.
class TReplayVerifier {
 public:
  static TVerifyResult Run(TForm1& form, std::unique_ptr<TReplay> replay) {
    form.DoneAudio();
    {
      // Only the noise source moves while every voice is silent, as it was when the
      // output primed its buffers: it starts again where the window began it.
      TCriticalSectionGuard lock(form.FAudioLock);
      form.FNoiseSeed = NoiseSeedStart;
    }
    RandSeed(replay->Seed);
    form.FReplay = std::move(replay);
    form.FReplayNext = 0;
    form.FReplayLive = false;

    TStreamHash video, audio;
    std::int16_t samples[AudioBufferSamples];
    std::uint64_t nextBuffer = 0;  // the stream's next buffer, starting at sample 512 * n
    TVerifyResult result;
    while (form.TakeReplayFrame(0)) {
      const double clock = form.FGameTime + ClampFrameStep(form.FFrameStep);
      const double reached = clock * AudioSampleRate;
      while (static_cast<double>(nextBuffer * AudioBufferSamples) <= reached) {
        form.FillAudio(samples, AudioBufferSamples);
        unsigned char bytes[AudioBufferBytes];
        for (int i = 0; i < AudioBufferSamples; ++i) {
          const auto s = static_cast<std::uint16_t>(samples[i]);
          bytes[2 * i] = static_cast<unsigned char>(s & 0xFF);
          bytes[2 * i + 1] = static_cast<unsigned char>(s >> 8);
        }
        audio.AddBlock(bytes, sizeof(bytes));
        ++nextBuffer;
      }
      form.RunFrame(form.FFrameStep);
      const TBitmap& back = *form.FBackBuffer;
      video.AddBlock(back.ScanLine(0),
                     static_cast<std::size_t>(back.Width()) * back.Height() * sizeof(std::uint32_t));
      ++result.Frames;
      if ((form.FReplayKeys & PollEscape) != 0) break;
    }
    result.Score = form.FScore;
    result.Level = form.FLevel;
    result.Lives = form.FLives;
    result.Video = video.Value();
    result.Audio = audio.Value();
    return result;
  }
};

TVerifyResult VerifyReplay(TForm1& form, std::unique_ptr<TReplay> replay) {
  return TReplayVerifier::Run(form, std::move(replay));
}
