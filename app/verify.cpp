// Verifying a recording: the frames without a window, and their hashes.
#include "app/verify.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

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

constexpr std::uint64_t Secret[8] = {
    0xBE4BA423396CFEB8ull, 0x1CAD21F72C81017Cull, 0xDB979083E96DD4DEull, 0x1F67B3B7A4A44072ull,
    0x78E5C0CC4EE679CBull, 0x2172FFCC7DD05A82ull, 0x8E2443F7744608B8ull, 0x4C263A81E69035E0ull};

#if defined(__SSE2__) && defined(__GNUC__) && !defined(__clang__)
#define KALVERN_HASH_AVX2 1
// The SSE2 sums four lanes at a time, for machines that have AVX2 (chosen when the
// program runs, so one build serves every x86-64): half the instructions per stripe, and
// two stripes' zero test in one, where the frame is mostly black.
__attribute__((target("avx2"))) void StripesAvx2(const unsigned char* p, std::size_t stripes,
                                                 std::uint64_t acc[8]) {
  __m256i vacc[2], vsecret[2];
  for (int k = 0; k < 2; ++k) {
    vacc[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + 4 * k));
    vsecret[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Secret + 4 * k));
  }
  std::size_t s = 0;
  for (; s + 2 <= stripes; s += 2) {
    const unsigned char* q = p + 64 * s;
    const __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32)));
    const __m256i b = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 64)),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 96)));
    const __m256i both = _mm256_or_si256(a, b);
    if (_mm256_testz_si256(both, both)) continue;
    for (std::size_t t = s; t < s + 2; ++t) {
      const unsigned char* r = p + 64 * t;
      __m256i w[2];
      for (int k = 0; k < 2; ++k)
        w[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + 32 * k));
      const __m256i any = _mm256_or_si256(w[0], w[1]);
      if (_mm256_testz_si256(any, any)) continue;
      const __m256i place = _mm256_set1_epi64x(static_cast<long long>((t + 1) * Prime1));
      for (int k = 0; k < 2; ++k) {
        const __m256i d = _mm256_xor_si256(w[k], _mm256_add_epi64(vsecret[k], place));
        vacc[k] = _mm256_add_epi64(vacc[k], _mm256_shuffle_epi32(w[k], 0x4E));
        vacc[k] = _mm256_add_epi64(vacc[k], _mm256_mul_epu32(d, _mm256_srli_epi64(d, 32)));
      }
    }
  }
  // An odd stripe left at the end is the SSE2 loop's.
  for (int k = 0; k < 2; ++k) _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + 4 * k), vacc[k]);
}
#endif

#if !defined(__SSE2__)
// Every system the game runs on keeps its words little-endian, so a copy reads the eight
// bytes as the low one first.
std::uint64_t Load64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
#endif
}  // namespace

void TStreamHash::AddBlock(const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  // Eight lanes over 64-byte stripes, each word keyed by its lane and its stripe's place
  // and folded in by the product of its keyed halves, the word itself going to the next
  // lane as well (so a word whose keyed half is 0 still counts). A stripe of zeros adds
  // nothing and is skipped: most of a frame is black, and a frame is hashed in a small
  // part of the time it takes to draw.
  std::uint64_t acc[8] = {Prime1, Prime2, Rotl(Prime1, 11), Rotl(Prime2, 23),
                          Rotl(Prime1, 37), Rotl(Prime2, 47), Rotl(Prime1, 53), Rotl(Prime2, 59)};
  const std::size_t stripes = bytes / 64;
#if defined(__SSE2__)
  // The same sums two lanes at a time (the products are the halves' 32 x 32 -> 64-bit
  // multiply; the word going to its neighbour lane is the pair swapped).
  __m128i vacc[4], vsecret[4];
  for (int k = 0; k < 4; ++k)
    vsecret[k] = _mm_set_epi64x(static_cast<long long>(Secret[2 * k + 1]),
                                static_cast<long long>(Secret[2 * k]));
  std::size_t first = 0;
#if defined(KALVERN_HASH_AVX2)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    StripesAvx2(p, stripes, acc);
    first = stripes & ~std::size_t{1};
  }
#endif
  for (int k = 0; k < 4; ++k)
    vacc[k] = _mm_set_epi64x(static_cast<long long>(acc[2 * k + 1]), static_cast<long long>(acc[2 * k]));
  for (std::size_t s = first; s < stripes; ++s) {
    const unsigned char* q = p + 64 * s;
    __m128i w[4];
    for (int k = 0; k < 4; ++k) w[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
    const __m128i any = _mm_or_si128(_mm_or_si128(w[0], w[1]), _mm_or_si128(w[2], w[3]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF) continue;
    const __m128i place = _mm_set1_epi64x(static_cast<long long>((s + 1) * Prime1));
    for (int k = 0; k < 4; ++k) {
      const __m128i d = _mm_xor_si128(w[k], _mm_add_epi64(vsecret[k], place));
      vacc[k] = _mm_add_epi64(vacc[k], _mm_shuffle_epi32(w[k], 0x4E));
      vacc[k] = _mm_add_epi64(vacc[k], _mm_mul_epu32(d, _mm_srli_epi64(d, 32)));
    }
  }
  for (int k = 0; k < 4; ++k) {
    alignas(16) std::uint64_t pair[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(pair), vacc[k]);
    acc[2 * k] = pair[0];
    acc[2 * k + 1] = pair[1];
  }
#else
  for (std::size_t s = 0; s < stripes; ++s) {
    std::uint64_t w[8];
    for (int k = 0; k < 8; ++k) w[k] = Load64(p + 64 * s + 8 * k);
    if ((w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) continue;
    const std::uint64_t place = (s + 1) * Prime1;
    for (int k = 0; k < 8; ++k) {
      const std::uint64_t d = w[k] ^ (Secret[k] + place);
      acc[k ^ 1] += w[k];
      acc[k] += (d & 0xFFFFFFFFu) * (d >> 32);
    }
  }
#endif
  std::uint64_t rest = 0;
  for (std::size_t i = stripes * 64, shift = 0; i < bytes; ++i, shift = (shift + 8) % 64) {
    rest ^= static_cast<std::uint64_t>(p[i]) << shift;
    if (shift == 56) rest = Rotl(rest * Prime2, 27);
  }
  std::uint64_t block = Mix(bytes ^ Mix(rest));
  for (std::uint64_t a : acc) block = Mix(block + a * Prime2);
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
