// Benchmark entry: the real platform on SDL's dummy drivers, then every benchmark, then a
// summary that sets each of our operations beside its reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_form.h"
#include "platform/forms.h"

BenchForm& TheForm() {
  static BenchForm form;
  return form;
}

namespace {

// Keeps the best time per iteration of each benchmark (seconds) while printing as usual.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> best;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
      const double t = r.real_accumulated_time / static_cast<double>(r.iterations);
      auto [it, fresh] = best.emplace(r.benchmark_name(), t);
      if (!fresh && t < it->second) it->second = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintRow(const SummaryReporter& rep, const std::string& ours,
              const std::vector<std::pair<const char*, std::string>>& refs) {
  const auto o = rep.best.find(ours);
  if (o == rep.best.end()) return;
  std::printf("%-34s %10.1f us", ours.c_str(), o->second * 1e6);
  for (const auto& [label, name] : refs) {
    const auto r = rep.best.find(name);
    if (r == rep.best.end()) continue;
    std::printf("   %s %9.1f us (ours/ref %.2f)", label, r->second * 1e6, o->second / r->second);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Application.Initialize();

  SummaryReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);

  std::printf("\nSummary (best time per iteration)\n");
  PrintRow(rep, "BM_RenderFrame", {{"cairo", "BM_CairoStrokes"}});
  PrintRow(rep, "BM_UpdateGame", {{"state copy", "BM_GameStateCopy"}});
  PrintRow(rep, "BM_UpdateGameHits", {{"state copy", "BM_GameStateCopy"}});
  for (const char* size : {"1024/768", "1920/1080", "3840/2160"}) {
    const std::string s = size;
    PrintRow(rep, "BM_PresentFrame/" + s,
             {{"sdl blit+update", "BM_SdlBlitScaled/" + s}, {"memset+memcpy", "BM_MemsetMemcpy/" + s}});
  }
  // Where presentation's time goes: the canvas's fill and stretch, and the rest (the copy to
  // the window), each measured alone.
  for (const char* size : {"1024/768", "1920/1080", "3840/2160"}) {
    const std::string s = size;
    const auto p = rep.best.find("BM_PresentFrame/" + s);
    const auto f = rep.best.find("BM_FillRect/" + s);
    const auto t = rep.best.find("BM_StretchDraw/" + s);
    const auto b = rep.best.find("BM_SdlBlitScaled/" + s);
    if (p == rep.best.end() || f == rep.best.end() || t == rep.best.end()) continue;
    std::printf("  %-32s fill %8.1f us + stretch %8.1f us + rest %8.1f us", ("PresentFrame/" + s).c_str(),
                f->second * 1e6, t->second * 1e6, (p->second - f->second - t->second) * 1e6);
    if (b != rep.best.end()) std::printf("   (stretch/sdl blit %.2f)", t->second / b->second);
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
