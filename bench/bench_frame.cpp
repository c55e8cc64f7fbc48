// The worst-case frame drawn by our canvas, beside the same strokes drawn by Cairo.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_form.h"

#if KALVERN_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

void BM_RenderFrame(benchmark::State& state) {
  BenchForm& form = TheForm();
  form.Render();
  for (auto _ : state) {
    form.Render();
    benchmark::DoNotOptimize(form.Back().ScanLine(0));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMicrosecond);

// One frame's LineTo calls, as the canvas received them.
const std::vector<TStrokeRecord>& FrameStrokes() {
  static const std::vector<TStrokeRecord> strokes = [] {
    std::vector<TStrokeRecord> rec;
    TCanvas& canvas = TheForm().Back().Canvas();
    canvas.SetRecorder(&rec);
    TheForm().Render();
    canvas.SetRecorder(nullptr);
    return rec;
  }();
  return strokes;
}

#if KALVERN_HAVE_CAIRO
// The same clear and strokes through Cairo: a 24-bit image surface, no antialiasing, round
// caps, one stroke per line as the canvas does it. Pixel centres sit at +0.5 in Cairo.
void BM_CairoStrokes(benchmark::State& state) {
  const std::vector<TStrokeRecord>& strokes = FrameStrokes();
  if (strokes.empty()) {
    state.SkipWithError("the renderer drew no lines");
    return;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1024, 768);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (auto _ : state) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (const TStrokeRecord& s : strokes) {
      cairo_set_source_rgb(cr, (s.Color & 0xFF) / 255.0, ((s.Color >> 8) & 0xFF) / 255.0,
                           ((s.Color >> 16) & 0xFF) / 255.0);
      cairo_set_line_width(cr, s.Width < 1 ? 1 : s.Width);
      cairo_move_to(cr, s.X1 + 0.5, s.Y1 + 0.5);
      cairo_line_to(cr, s.X2 + 0.5, s.Y2 + 0.5);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  state.counters["strokes"] = static_cast<double>(strokes.size());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoStrokes)->Unit(benchmark::kMicrosecond);
#endif

// The same strokes through our canvas alone, without the rest of RenderFrame's work.
void BM_CanvasStrokes(benchmark::State& state) {
  const std::vector<TStrokeRecord>& strokes = FrameStrokes();
  TBitmap bmp;
  bmp.SetSize(1024, 768);
  TCanvas& c = bmp.Canvas();
  for (auto _ : state) {
    c.Brush.Color = clBlack;
    c.FillRect(TRect{0, 0, 1024, 768});
    for (const TStrokeRecord& s : strokes) {
      c.Pen.Color = s.Color;
      c.Pen.Width = s.Width;
      c.MoveTo(s.X1, s.Y1);
      c.LineTo(s.X2, s.Y2);
    }
    benchmark::DoNotOptimize(bmp.ScanLine(0));
    benchmark::ClobberMemory();
  }
  state.counters["strokes"] = static_cast<double>(strokes.size());
}
BENCHMARK(BM_CanvasStrokes)->Unit(benchmark::kMicrosecond);

// Lines that start a billion pixels away: clipping must make them as cheap as short ones.
void BM_FarOffLines(benchmark::State& state) {
  TBitmap bmp;
  bmp.SetSize(1024, 768);
  TCanvas& c = bmp.Canvas();
  c.Pen.Color = clWhite;
  c.Pen.Width = static_cast<int>(state.range(0));
  for (auto _ : state) {
    c.MoveTo(-1000000000, 500000000);
    c.LineTo(1000000000, -400000000);
    c.MoveTo(-1000000000, -1000000000);
    c.LineTo(-999999000, 1000000000);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FarOffLines)->Arg(1)->Arg(5);

}  // namespace
