// Presenting the finished frame into a shown window of three sizes, beside SDL's own bars,
// scaled blit and window update on the same window, and beside the floor of any
// presentation: one write of the window's bytes and the update.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstring>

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

// Counts the X server's processor time over the benchmark's loop, per iteration ("x_us").
class XServerWork {
 public:
  XServerWork() : start_(XServerCpuNs()) {}
  void Report(benchmark::State& state) const {
    const long long end = XServerCpuNs();
    if (start_ < 0 || end < 0 || state.iterations() == 0) return;
    state.counters["x_us"] =
        static_cast<double>(end - start_) / 1000.0 / static_cast<double>(state.iterations());
  }

 private:
  long long start_;
};

// Sizes the form's window to the benchmark's size; the window, or null after reporting
// why it could not be had.
SDL_Window* SizedWindow(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  BenchForm& form = TheForm();
  form.SetClientSize(w, h);
  Application.ProcessMessages();
  if (form.ClientWidth() != w || form.ClientHeight() != h) {
    state.SkipWithError("the window did not take the size");
    return nullptr;
  }
  return SDL_GetWindowFromID(static_cast<Uint32>(form.Handle()));
}

void BM_PresentFrame(benchmark::State& state) {
  if (!SizedWindow(state)) return;
  BenchForm& form = TheForm();
  form.Render();
  form.Present();  // the resize's one allocation happens here, outside the timing
  // The worst case: every row of the frame differs from the last one's at its far end,
  // so presentation compares, draws and shows all of them.
  TBitmap& back = form.Back();
  const XServerWork x;
  for (auto _ : state) {
    for (int y = 0; y < back.Height(); ++y) back.ScanLine(y)[back.Width() - 1] ^= 0x010101;
    form.Present();
    benchmark::ClobberMemory();
  }
  x.Report(state);
  SetBytes(state);
}
BENCHMARK(BM_PresentFrame)->Apply(SizeArgs);

// The same picture made by SDL on the same window: black bars, a nearest-pixel scaled
// blit of a 32-bit copy of the frame into the window surface, and the window update.
void BM_SdlBlitScaled(benchmark::State& state) {
  SDL_Window* window = SizedWindow(state);
  if (!window) return;
  SDL_Surface* target = SDL_GetWindowSurface(window);
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_XRGB8888);
  if (!target || !frame) {
    state.SkipWithError(SDL_GetError());
  } else {
    TBitmap& back = TheForm().Back();
    TheForm().Render();
    for (int y = 0; y < 768; ++y)
      std::memcpy(static_cast<std::uint8_t*>(frame->pixels) + y * frame->pitch, back.ScanLine(y),
                  1024 * 4);
    const int w = target->w, h = target->h;
    const SDL_Rect dest = Letterbox(w, h);
    const SDL_Rect bars[4] = {{0, 0, w, dest.y},
                              {0, dest.y + dest.h, w, h - dest.y - dest.h},
                              {0, dest.y, dest.x, dest.h},
                              {dest.x + dest.w, dest.y, w - dest.x - dest.w, dest.h}};
    const Uint32 black = SDL_MapRGB(target->format, 0, 0, 0);
    const XServerWork x;
    for (auto _ : state) {
      // A new frame each time, as for ours.
      for (int y = 0; y < 768; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(frame->pixels) +
                                                     y * frame->pitch);
        row[1023] ^= 0x010101;
      }
      for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(target, &bar, black);
      SDL_Rect d = dest;  // SDL writes the clipped rectangle back
      SDL_BlitScaled(frame, nullptr, target, &d);
      SDL_UpdateWindowSurface(window);
      benchmark::ClobberMemory();
    }
    x.Report(state);
    SetBytes(state);
  }
  if (frame) SDL_FreeSurface(frame);
}
BENCHMARK(BM_SdlBlitScaled)->Apply(SizeArgs);

// The floor of any presentation that builds the whole window in its memory: one write of
// the window's bytes, and the update.
void BM_WindowFloor(benchmark::State& state) {
  SDL_Window* window = SizedWindow(state);
  if (!window) return;
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!target) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const std::size_t bytes = static_cast<std::size_t>(target->pitch) * target->h;
  const XServerWork x;
  for (auto _ : state) {
    std::memset(target->pixels, 0, bytes);
    benchmark::ClobberMemory();
    SDL_UpdateWindowSurface(window);
  }
  x.Report(state);
  SetBytes(state);
}
BENCHMARK(BM_WindowFloor)->Apply(SizeArgs);

// The canvas's part of presentation alone: the nearest-pixel stretch into a plain bitmap.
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

// The stretch as presentation makes it, in its worst case: every source row changed since
// the last call, so each is hashed and drawn.
void BM_StretchDrawChanged(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  TBitmap screen;
  screen.SetSize(w, h);
  TheForm().Render();
  TBitmap& back = TheForm().Back();
  const SDL_Rect r = Letterbox(w, h);
  const TRect dest{r.x, r.y, r.x + r.w, r.y + r.h};
  TRect bands[16];
  for (auto _ : state) {
    for (int y = 0; y < back.Height(); ++y) back.ScanLine(y)[back.Width() - 1] ^= 0x010101;
    benchmark::DoNotOptimize(screen.Canvas().StretchDrawChanged(dest, back, bands, 16));
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}
BENCHMARK(BM_StretchDrawChanged)->Apply(SizeArgs);

// A full-surface black fill, as presentation does once after each resize.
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
