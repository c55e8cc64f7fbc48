// The benchmark page's program: the worst-case frame (every pool full, every text) drawn
// by RenderFrame and presented into a 1920 x 1080 canvas, one frame per call from the
// page, which times it beside the browser's own Canvas 2D drawing the same strokes.
#include <emscripten.h>

#include <memory>
#include <vector>

#include "bench/bench_form.h"
#include "platform/forms.h"

namespace {
std::unique_ptr<BenchForm> g_form;
std::vector<TStrokeRecord> g_strokes;
}  // namespace

// The form, shown as a 1920 x 1080 canvas, and the strokes of one worst-case frame.
extern "C" EMSCRIPTEN_KEEPALIVE int kalvern_bench_setup(int width, int height) {
  g_form = std::make_unique<BenchForm>();
  g_form->SetClientSize(width, height);
  g_form->Show();
  TCanvas& canvas = g_form->Back().Canvas();
  canvas.SetRecorder(&g_strokes);
  g_form->Render();
  canvas.SetRecorder(nullptr);
  return static_cast<int>(g_strokes.size());
}

// The strokes as X1, Y1, X2, Y2, Width, Color, six 32-bit words each.
extern "C" EMSCRIPTEN_KEEPALIVE const TStrokeRecord* kalvern_bench_strokes() { return g_strokes.data(); }

// One frame: RenderFrame, then PresentFrame to the canvas.
extern "C" EMSCRIPTEN_KEEPALIVE void kalvern_bench_frame() {
  g_form->Render();
  g_form->Present();
}

// The two halves alone, to see where a frame's time goes.
extern "C" EMSCRIPTEN_KEEPALIVE void kalvern_bench_render() { g_form->Render(); }
extern "C" EMSCRIPTEN_KEEPALIVE void kalvern_bench_present() { g_form->Present(); }

int main() {
  Application.Initialize();
  return 0;
}
