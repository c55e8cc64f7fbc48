// Presenting the finished frame into windows of three sizes, beside SDL's own scaled blit
// into a window surface of the same size and beside the bare memory traffic.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_form.h"
#include "platform/forms.h"

namespace {

// The letterboxed destination that presentation uses.
SDL_Rect Letterbox(int cw, int ch) {
  const double scale = std::min(cw / 1024.0, ch / 768.0);
  const double dw = 1024 * scale, dh = 768 * scale;
  const double ox = (cw - dw) / 2, oy = (ch - dh) / 2;
  const int l = static_cast<int>(std::nearbyint(ox)), t = static_cast<int>(std::nearbyint(oy));
  return SDL_Rect{l, t, static_cast<int>(std::nearbyint(ox + dw)) - l,
                  static_cast<int>(std::nearbyint(oy + dh)) - t};
}

void SizeArgs(benchmark::internal::Benchmark* b) {
  b->Args({1024, 768})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) *
                          state.range(1) * 4);
}

void BM_PresentFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  BenchForm& form = TheForm();
  form.SetClientSize(w, h);
  Application.ProcessMessages();
  if (form.ClientWidth() != w || form.ClientHeight() != h) {
    state.SkipWithError("the window did not take the size");
    return;
  }
  form.Render();
  form.Present();  // the resize's one allocation happens here, outside the timing
  for (auto _ : state) {
    form.Present();
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}
BENCHMARK(BM_PresentFrame)->Apply(SizeArgs);

void BM_SdlBlitScaled(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  SDL_Window* window = SDL_CreateWindow("reference", 0, 0, w, h, SDL_WINDOW_HIDDEN);
  SDL_Surface* target = window ? SDL_GetWindowSurface(window) : nullptr;
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_XRGB8888);
  if (!target || !frame) {
    state.SkipWithError(SDL_GetError());
  } else {
    TBitmap& back = TheForm().Back();
    TheForm().Render();
    for (int y = 0; y < 768; ++y)
      std::memcpy(static_cast<std::uint8_t*>(frame->pixels) + y * frame->pitch, back.ScanLine(y),
                  1024 * 4);
    SDL_Rect dest = Letterbox(w, h);
    for (auto _ : state) {
      SDL_Rect d = dest;  // SDL writes the clipped rectangle back
      SDL_BlitScaled(frame, nullptr, target, &d);
      SDL_UpdateWindowSurface(window);
      benchmark::ClobberMemory();
    }
    SetBytes(state);
  }
  if (frame) SDL_FreeSurface(frame);
  if (window) SDL_DestroyWindow(window);
}
BENCHMARK(BM_SdlBlitScaled)->Apply(SizeArgs);

// The floor: building the window's pixels once (memset) and moving them once (memcpy).
void BM_MemsetMemcpy(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * state.range(1) * 4;
  std::vector<std::uint8_t> a(bytes, 1), b(bytes, 2);
  for (auto _ : state) {
    std::memset(a.data(), 0, bytes);
    benchmark::ClobberMemory();
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}
BENCHMARK(BM_MemsetMemcpy)->Apply(SizeArgs);

// The canvas's part of presentation alone: the nearest-pixel stretch.
void BM_StretchDraw(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  TBitmap screen;
  screen.SetSize(w, h);
  TheForm().Render();
  const SDL_Rect r = Letterbox(w, h);
  const TRect dest{r.x, r.y, r.x + r.w, r.y + r.h};
  for (auto _ : state) {
    screen.Canvas().StretchDraw(dest, TheForm().Back());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}
BENCHMARK(BM_StretchDraw)->Apply(SizeArgs);

// The canvas's other part: the full-surface black fill before the stretch.
void BM_FillRect(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  TBitmap screen;
  screen.SetSize(w, h);
  screen.Canvas().Brush.Color = clBlack;
  for (auto _ : state) {
    screen.Canvas().FillRect(TRect{0, 0, w, h});
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}
BENCHMARK(BM_FillRect)->Apply(SizeArgs);

}  // namespace
