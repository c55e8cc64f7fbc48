// Frame timings of the real game, for bench/frame_stats.sh.
//
// This file is linked into a copy of the game (app/main.cpp and the same libraries) whose
// link wraps the calls that the frame loop makes (PollInput, RenderFrame, PresentFrame)
// and those that presentation makes (the stretch and the copy to the window), so the game's own code runs
// unchanged and only the calls are timed. Recording runs between SIGUSR1 and SIGUSR2; at
// exit one line per recorded frame goes to the file named by KALVERN_PROBE_OUT:
//   end-of-present-ns render-ns present-ns stretch-ns blit-ns
// A present that no render preceded (a paint or resize event) is not a frame and is left
// out. With KALVERN_PROBE_UNPACED=1 presentation does not wait for the display.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Unit1.h"
#include "platform/frame_wait.h"
#include "platform/windc.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

struct Frame {
  std::int64_t presentEnd;
  std::int32_t render, present, stretch, blit;
};

constexpr int MaxFrames = 1 << 18;  // over 20 minutes at 200 frames a second
Frame g_frames[MaxFrames];
int g_count = 0;
std::atomic<bool> g_recording{false};

// The frame being measured: set by the wrapped calls in the order the loop makes them.
bool g_rendered = false;
std::int64_t g_render = 0, g_stretch = 0, g_blit = 0;

void OnSignal(int sig) { g_recording.store(sig == SIGUSR1, std::memory_order_relaxed); }

struct Probe {
  Probe() {
    std::signal(SIGUSR1, OnSignal);
    std::signal(SIGUSR2, OnSignal);
    if (const char* u = std::getenv("KALVERN_PROBE_UNPACED"); u && std::strcmp(u, "1") == 0)
      SetFramePacing(false);
  }
  ~Probe() {
    const char* path = std::getenv("KALVERN_PROBE_OUT");
    if (!path) return;
    if (std::FILE* f = std::fopen(path, "w")) {
      for (int i = 0; i < g_count; ++i) {
        const Frame& r = g_frames[i];
        std::fprintf(f, "%lld %d %d %d %d\n", static_cast<long long>(r.presentEnd), r.render,
                     r.present, r.stretch, r.blit);
      }
      std::fclose(f);
    }
  }
} g_probe;

}  // namespace

// The wrapped symbols, by their mangled names: TForm1::PollInput(), TForm1::RenderFrame(),
// TForm1::PresentFrame(), TCanvas::StretchDrawChanged(const TRect&, const TBitmap&, TRect*,
// int), BitBlt(HDC, int, int, int, int, const TBitmap&, int, int, std::uint32_t) and
// BitBltRects(HDC, const TBitmap&, const TRect*, int).
extern "C" {
void __real__ZN6TForm19PollInputEv(TForm1*);
void __real__ZN6TForm111RenderFrameEv(TForm1*);
void __real__ZN6TForm112PresentFrameEv(TForm1*);
int __real__ZN7TCanvas18StretchDrawChangedERK5TRectRK7TBitmapPS0_i(TCanvas*, const TRect&,
                                                                  const TBitmap&, TRect*, int);
bool __real__Z6BitBltmiiiiRK7TBitmapiij(HDC, int, int, int, int, const TBitmap&, int, int,
                                         std::uint32_t);
bool __real__Z11BitBltRectsmRK7TBitmapPK5TRecti(HDC, const TBitmap&, const TRect*, int);

void __wrap__ZN6TForm19PollInputEv(TForm1* self) {
  g_rendered = false;
  __real__ZN6TForm19PollInputEv(self);
}

void __wrap__ZN6TForm111RenderFrameEv(TForm1* self) {
  const std::int64_t t0 = Now();
  __real__ZN6TForm111RenderFrameEv(self);
  g_render = Now() - t0;
  g_rendered = true;
}

void __wrap__ZN6TForm112PresentFrameEv(TForm1* self) {
  g_stretch = g_blit = 0;
  const std::int64_t t0 = Now();
  __real__ZN6TForm112PresentFrameEv(self);
  const std::int64_t t1 = Now();
  if (!g_rendered) return;
  g_rendered = false;
  if (!g_recording.load(std::memory_order_relaxed) || g_count >= MaxFrames) return;
  g_frames[g_count++] = Frame{t1, static_cast<std::int32_t>(g_render),
                              static_cast<std::int32_t>(t1 - t0),
                              static_cast<std::int32_t>(g_stretch),
                              static_cast<std::int32_t>(g_blit)};
}

int __wrap__ZN7TCanvas18StretchDrawChangedERK5TRectRK7TBitmapPS0_i(TCanvas* self,
                                                                  const TRect& dest,
                                                                  const TBitmap& src,
                                                                  TRect* bands, int max) {
  const std::int64_t t0 = Now();
  const int n =
      __real__ZN7TCanvas18StretchDrawChangedERK5TRectRK7TBitmapPS0_i(self, dest, src, bands, max);
  g_stretch += Now() - t0;
  return n;
}

bool __wrap__Z11BitBltRectsmRK7TBitmapPK5TRecti(HDC dc, const TBitmap& src, const TRect* rects,
                                                 int count) {
  const std::int64_t t0 = Now();
  const bool ok = __real__Z11BitBltRectsmRK7TBitmapPK5TRecti(dc, src, rects, count);
  g_blit += Now() - t0;
  return ok;
}

bool __wrap__Z6BitBltmiiiiRK7TBitmapiij(HDC dc, int x, int y, int w, int h, const TBitmap& src,
                                         int sx, int sy, std::uint32_t rop) {
  const std::int64_t t0 = Now();
  const bool ok = __real__Z6BitBltmiiiiRK7TBitmapiij(dc, x, y, w, h, src, sx, sy, rop);
  g_blit += Now() - t0;
  return ok;
}
}
