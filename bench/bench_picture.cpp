// The splash picture's loading: the whole-file check alone, and the full load (check and
// decode) it is part of, on the game's own 1672 x 941 artwork; beside SDL_image decoding
// the same bytes into the same pixel layout (libpng, which checks as it goes and prints
// what it finds).
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/png/png_vet.h"
#include "platform/png_image.h"
#include "platform/resources.h"

namespace {

const std::vector<unsigned char>& SplashBytes() {
  static const std::vector<unsigned char> bytes = [] {
    std::ifstream in(std::string(KALVERN_SOURCE_DIR) + "/resources/splash.png", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

void BM_PngFileCheck(benchmark::State& state) {
  const std::vector<unsigned char>& b = SplashBytes();
  for (auto _ : state) benchmark::DoNotOptimize(png::PngFileAcceptable(b.data(), b.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(b.size()));
}
BENCHMARK(BM_PngFileCheck)->Unit(benchmark::kMillisecond);

void BM_PngLoad(benchmark::State& state) {
  const std::vector<unsigned char>& b = SplashBytes();
  for (auto _ : state) {
    TPngImage png;
    benchmark::DoNotOptimize(png.LoadFromStream(TResourceStream(b.data(), b.size())));
  }
}
BENCHMARK(BM_PngLoad)->Unit(benchmark::kMillisecond);

void BM_SdlImagePngLoad(benchmark::State& state) {
  const std::vector<unsigned char>& b = SplashBytes();
  for (auto _ : state) {
    SDL_RWops* rw = SDL_RWFromConstMem(b.data(), static_cast<int>(b.size()));
    SDL_Surface* decoded = IMG_LoadPNG_RW(rw);
    SDL_RWclose(rw);
    SDL_Surface* argb = decoded ? SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    benchmark::DoNotOptimize(argb);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(decoded);
  }
}
BENCHMARK(BM_SdlImagePngLoad)->Unit(benchmark::kMillisecond);

}  // namespace
