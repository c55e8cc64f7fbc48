// Benchmark entry: the real platform, with windows in a real X server so presentation's
// window update is in the time (a dummy driver's update costs nothing), then every
// benchmark, then a summary that sets each of our operations beside its reference.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_form.h"
#include "platform/forms.h"
#include "platform/frame_wait.h"

namespace {

// An Xvfb of our own, for when there is no display; stopped when the run ends.
class OwnXServer {
 public:
  OwnXServer() = default;
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;
  ~OwnXServer() {
    if (pid_ > 0) {
      // Started by the helper's shell, so not ours to wait for: watched until it is gone.
      kill(pid_, SIGTERM);
      for (int i = 0; i < 100 && kill(pid_, 0) == 0; ++i) usleep(20000);
    }
    if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
    }
  }

  // Starts one with a screen larger than the largest window, the way every other tool
  // here does (tools/xvfb.sh); sets DISPLAY. False when no Xvfb could be started.
  bool Start() {
    char dir[] = "/tmp/kalvern-bench-xvfb.XXXXXX";
    if (!mkdtemp(dir)) return false;
    dir_ = dir;
    const std::string command =
        "bash '" KALVERN_SOURCE_DIR "/tools/xvfb.sh' 4096 2304 '" + dir_ + "'";
    std::FILE* helper = popen(command.c_str(), "r");
    if (!helper) return false;
    char display[64] = {};
    long pid = 0;
    const bool started = std::fscanf(helper, "%63s %ld", display, &pid) == 2;
    pclose(helper);
    if (!started || pid <= 0) return false;
    pid_ = static_cast<pid_t>(pid);
    display_ = display;
    setenv("DISPLAY", display_.c_str(), 1);
    return true;
  }
  const std::string& Display() const { return display_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string dir_;
};

// Made before the form and so stopped after it: the window leaves a live server.
OwnXServer g_xserver;

}  // namespace

long long XServerCpuNs() {
  if (g_xserver.Pid() <= 0) return -1;
  // The first figure of schedstat: nanoseconds on a processor.
  const std::string path = "/proc/" + std::to_string(g_xserver.Pid()) + "/schedstat";
  long long ns = -1;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    if (std::fscanf(f, "%lld", &ns) != 1) ns = -1;
    std::fclose(f);
  }
  return ns;
}

BenchForm& TheForm() {
  static BenchForm& form = [&]() -> BenchForm& {
    static BenchForm f;
    // Shown at the screen's corner, so every size lies on the screen: the server skips
    // what lies outside, which would flatter the window update.
    f.Show();
    SDL_SetWindowPosition(SDL_GetWindowFromID(static_cast<Uint32>(f.Handle())), 0, 0);
    Application.ProcessMessages();
    return f;
  }();
  return form;
}

namespace {

bool X11Works() {
  if (SDL_VideoInit("x11") != 0) return false;
  SDL_VideoQuit();
  return true;
}

// Keeps the best time per iteration of each benchmark (seconds) while printing as usual.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> best;
  // The least processor time per iteration of ours and the X server's together, where
  // the benchmark counted the server's ("x_us").
  std::map<std::string, double> bestWork;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
      const double t = r.real_accumulated_time / static_cast<double>(r.iterations);
      auto [it, fresh] = best.emplace(r.benchmark_name(), t);
      if (!fresh && t < it->second) it->second = t;
      if (const auto x = r.counters.find("x_us"); x != r.counters.end()) {
        const double w = r.cpu_accumulated_time / static_cast<double>(r.iterations) + x->second.value * 1e-6;
        auto [jt, first] = bestWork.emplace(r.benchmark_name(), w);
        if (!first && w < jt->second) jt->second = w;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintRow(const SummaryReporter& rep, const std::string& ours,
              const std::vector<std::pair<const char*, std::string>>& refs,
              bool work = false) {
  const std::map<std::string, double>& times = work ? rep.bestWork : rep.best;
  const auto o = times.find(ours);
  if (o == times.end()) return;
  std::printf("%-34s %10.1f us", ours.c_str(), o->second * 1e6);
  for (const auto& [label, name] : refs) {
    const auto r = times.find(name);
    if (r == times.end()) continue;
    std::printf("   %s %9.1f us (ours/ref %.2f)", label, r->second * 1e6, o->second / r->second);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && *asked) {
    std::printf("video driver %s as asked\n", asked);
  } else if (std::getenv("DISPLAY") && X11Works()) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::printf("windows on the X display %s\n", std::getenv("DISPLAY"));
  } else if (g_xserver.Start() && X11Works()) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::printf("no display: started Xvfb on %s (4096 x 2304) for the windows\n",
                g_xserver.Display().c_str());
  } else {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::printf("no X server could be had: windows on SDL's dummy driver, whose window "
                "update costs nothing\n");
  }
  Application.Initialize();
  SDL_Rect screen{};
  if (SDL_GetDisplayBounds(0, &screen) == 0 && (screen.w < 3840 || screen.h < 2160))
    std::printf("the screen is %d x %d: larger windows lie partly off it, and the server "
                "skips that part\n", screen.w, screen.h);
  // What the machine can do, not what the display shows.
  SetFramePacing(false);

  SummaryReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);

  std::printf("\nSummary (best time per iteration)\n");
  PrintRow(rep, "BM_RenderFrame", {{"cairo", "BM_CairoStrokes"}});
  PrintRow(rep, "BM_UpdateGame", {{"state copy", "BM_GameStateCopy"}});
  PrintRow(rep, "BM_UpdateGameHits", {{"state copy", "BM_GameStateCopy"}});
  PrintRow(rep, "BM_PngLoad", {{"sdl_image", "BM_SdlImagePngLoad"}});
  for (const char* size : {"1024/768", "1920/1080", "3840/2160"}) {
    const std::string s = size;
    PrintRow(rep, "BM_PresentFrame/" + s,
             {{"sdl bars+blit+update", "BM_SdlBlitScaled/" + s},
              {"floor: one write+update", "BM_WindowFloor/" + s}});
  }
  if (!rep.bestWork.empty()) {
    std::printf("Processor time of ours and the X server's together, per present:\n");
    for (const char* size : {"1024/768", "1920/1080", "3840/2160"}) {
      const std::string s = size;
      PrintRow(rep, "BM_PresentFrame/" + s,
               {{"sdl bars+blit+update", "BM_SdlBlitScaled/" + s},
                {"floor: one write+update", "BM_WindowFloor/" + s}},
               true);
    }
  }
  // Where presentation's time goes: the stretch measured alone, and the rest (the window
  // update, and the copy into the window when its memory cannot be drawn into).
  for (const char* size : {"1024/768", "1920/1080", "3840/2160"}) {
    const std::string s = size;
    const auto p = rep.best.find("BM_PresentFrame/" + s);
    const auto t = rep.best.find("BM_StretchDraw/" + s);
    const auto b = rep.best.find("BM_SdlBlitScaled/" + s);
    if (p == rep.best.end() || t == rep.best.end()) continue;
    std::printf("  %-32s stretch %8.1f us + rest %8.1f us", ("PresentFrame/" + s).c_str(),
                t->second * 1e6, (p->second - t->second) * 1e6);
    if (b != rep.best.end()) std::printf("   (whole present/sdl %.2f)", p->second / b->second);
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
