// The main window's life: creation defaults, paint, resize, background erase, destruction,
// and the idle-driven frame loop.
#include "app/Unit1.h"

#include <cmath>

#include "platform/frame_wait.h"
#include "platform/png_image.h"
#include "platform/runtime.h"
#include "platform/timing.h"

TForm1* Form1 = nullptr;

TForm1::TForm1() {
  // The bindings a form resource would make.
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  OnPaint = [this](TObject* s) { FormPaint(s); };
  OnResize = [this](TObject* s) { FormResize(s); };
  OnEraseBkgnd = [this](TMessage& m) { WMEraseBkgnd(m); };
  LoadFormIcon(*this, "ICON");  // the icon a form resource would carry
}

TForm1::~TForm1() = default;

void TForm1::FormCreate(TObject* /*Sender*/) {
  Randomize();
  InitializeCriticalSection(&FAudioLock);
  SetClientSize(VirtualWidth, VirtualHeight);
  SetColor(clBlack);
  SetDoubleBuffered(false);
  SetPosition(TPosition::poScreenCenter);
  auto back = std::make_unique<TBitmap>();
  back->SetSize(VirtualWidth, VirtualHeight);
  FBackBuffer = std::move(back);
  FScreenBuffer = std::make_unique<TBitmap>();
  QueryPerformanceFrequency(&FFreq);
  QueryPerformanceCounter(&FLastTick);
  FNoiseSeed = NoiseSeedStart;
  FHighScore = 15000;
  FAttractMode = true;
  FGameOver = true;
  FLevel = 1;
  BuildTube(1);
  InitAudio();
  Application.OnIdle = [this](TObject* s, bool& done) { AppIdle(s, done); };
}

void TForm1::FormDestroy(TObject* /*Sender*/) {
  Application.OnIdle = nullptr;
  DoneAudio();
  // The owned bitmaps are released by clearing the field first, then freeing the object.
  std::unique_ptr<TBitmap> screen = std::move(FScreenBuffer);
  screen.reset();
  std::unique_ptr<TBitmap> back = std::move(FBackBuffer);
  back.reset();
  DeleteCriticalSection(&FAudioLock);
}

void TForm1::FormPaint(TObject* /*Sender*/) { PresentFrame(); }

void TForm1::FormResize(TObject* /*Sender*/) { PresentFrame(); }

void TForm1::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

double ClampFrameStep(double measured) {
  if (measured > MaxFrameStep || std::isnan(measured)) return MaxFrameStep;
  // A counter that steps back (a clock set back under us) would run every countdown
  // backwards; such a frame is a zero step, which still runs in full.
  if (measured < 0) return 0;
  return measured;
}

void TForm1::StepFrame(double measured) {
  FFrameStep = measured;
  const double dt = ClampFrameStep(measured);
  FGameTime += dt;
  PollInput();
  const bool playing = !FGameOver;
  UpdateGame(dt);
  if (playing && FGameOver && OnGameOver) OnGameOver(this);
}

void TForm1::RunFrame(double measured) {
  StepFrame(measured);
  RenderFrame();
}

void TForm1::AppIdle(TObject* /*Sender*/, bool& Done) {
  Done = false;
  // The wait for the display comes first, so the keys are polled as late as the refresh
  // allows; the step is measured after it, from frame to frame.
  WaitForNextFrame();
  std::int64_t now = 0;
  QueryPerformanceCounter(&now);
  double measured = static_cast<double>(now - FLastTick) / static_cast<double>(FFreq);
  if (FReplay) {
    if (!TakeReplayFrame(now)) {
      Sleep(1);
      return;
    }
    // The display shows one picture per refresh: frames recorded closer together than
    // that are stepped through unseen, and the latest of those due is drawn, so the
    // replay keeps the pace it was played at. A recorded Esc is the last frame.
    while ((FReplayKeys & PollEscape) == 0 && ReplayFrameDue(now)) {
      StepFrame(FFrameStep);
      TakeReplayFrame(now);
    }
    measured = FFrameStep;
  }
  FLastTick = now;
  RunFrame(measured);
  PresentFrame();
  Sleep(1);
}
