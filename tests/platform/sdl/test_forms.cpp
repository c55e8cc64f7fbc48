// Forms, the message loop, timers and window output on SDL's dummy video driver. Events
// are pushed into SDL's queue as the window system would send them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/windc.h"

namespace {

void PushWindowEvent(HWND window, Uint8 event, int data1 = 0, int data2 = 0) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = event;
  ev.window.windowID = static_cast<Uint32>(window);
  ev.window.data1 = data1;
  ev.window.data2 = data2;
  ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

void PushClick(HWND window, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEBUTTONDOWN;
  ev.button.windowID = static_cast<Uint32>(window);
  ev.button.button = button;
  ev.button.state = SDL_PRESSED;
  ev.button.x = x;
  ev.button.y = y;
  ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

// Handles events until done() holds or the time is up, without ever blocking, so a
// broken loop fails the test instead of hanging it.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    Application.ProcessMessages();
    if (done()) return true;
    SDL_Delay(1);
  }
  return done();
}

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

SDL_Surface* WindowSurface(const TForm& form) {
  return SDL_GetWindowSurface(SDL_GetWindowFromID(static_cast<Uint32>(form.Handle())));
}

std::uint32_t SurfacePixel(SDL_Surface* s, int x, int y) {
  return static_cast<const std::uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
}

void FillSurface(SDL_Surface* s, std::uint32_t word) {
  SDL_FillRect(s, nullptr, word);
}

// A control that paints its bounds in one colour and counts its clicks.
class Patch : public TControl {
 public:
  Patch(TForm* parent, TRect r, TColor c) : TControl(parent), color_(c) {
    BoundsRect = r;
    OnClick = [this](TObject*) { ++clicks; };
  }
  void Paint(TBitmap& surface) override {
    surface.Canvas().Brush.Color = color_;
    surface.Canvas().FillRect(BoundsRect);
  }
  int clicks = 0;

 private:
  TColor color_;
};

class Forms : public ::testing::Test {
 protected:
  // Events left over from another test (its windows are gone) must not leak in.
  void SetUp() override { Application.ProcessMessages(); }
  void TearDown() override {
    Application.OnIdle = nullptr;
    Application.ProcessMessages();
  }
};

}  // namespace

// ---- the application's loop ------------------------------------------------------------

// The loop must call OnIdle back to back while Done stays false, and a Close of the main
// form inside a pass lets that pass finish and stops the loop before the next one.
TEST_F(Forms, IdleRepeatsWhileNotDoneAndCloseEndsRunAfterThePass) {
  struct Probe : TForm {};
  Probe* main = nullptr;
  Application.CreateForm(main);
  ASSERT_EQ(Application.MainForm(), main);
  int idles = 0, destroyed = 0;
  bool passFinished = false;
  main->OnDestroy = [&](TObject*) { ++destroyed; };
  Application.OnIdle = [&](TObject*, bool& done) {
    EXPECT_TRUE(done);  // preset, so a handler that leaves it alone lets the loop wait
    ++idles;
    if (idles == 50) {
      main->Close();
      passFinished = true;
    }
    done = false;
  };
  Application.Run();
  EXPECT_EQ(idles, 50);
  EXPECT_TRUE(passFinished);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(Application.MainForm(), nullptr);  // forms are freed on the way out
}

// With Done left true the loop sleeps until an event arrives; a loop that spun instead
// would call OnIdle thousands of times while the timer ticks three times.
TEST_F(Forms, IdleWaitsForTheNextEventWhenDone) {
  struct Probe : TForm {};
  Probe* main = nullptr;
  Application.CreateForm(main);
  TTimer timer;
  int ticks = 0, idles = 0;
  timer.SetInterval(15);
  timer.OnTimer = [&](TObject*) {
    if (++ticks == 3) Application.Terminate();
  };
  timer.SetEnabled(true);
  Application.OnIdle = [&](TObject*, bool&) { ++idles; };
  Application.Run();
  EXPECT_EQ(ticks, 3);
  EXPECT_GE(idles, 3);
  EXPECT_LT(idles, 20);
}

TEST_F(Forms, DestroyEventsRunNewestFirst) {
  struct Probe : TForm {};
  std::vector<int> order;
  Probe* a = nullptr;
  Probe* b = nullptr;
  Application.CreateForm(a);
  Application.CreateForm(b);
  EXPECT_EQ(Application.MainForm(), a);
  a->OnDestroy = [&](TObject*) { order.push_back(1); };
  b->OnDestroy = [&](TObject*) { order.push_back(2); };
  Application.Terminate();
  Application.Run();
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

// ---- window events ----------------------------------------------------------------------

TEST_F(Forms, WindowEventsReachTheirForm) {
  struct Case {
    const char* name;
    Uint8 event;
    int paints, resizes, closes;
  };
  const Case cases[] = {
      {"exposed", SDL_WINDOWEVENT_EXPOSED, 1, 0, 0},
      {"size changed", SDL_WINDOWEVENT_SIZE_CHANGED, 0, 1, 0},
      {"close request", SDL_WINDOWEVENT_CLOSE, 0, 0, 1},
      {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TForm form, other;
    int paints = 0, resizes = 0, closes = 0, strays = 0;
    form.OnPaint = [&](TObject* s) { EXPECT_EQ(s, &form); ++paints; };
    form.OnResize = [&](TObject*) { ++resizes; };
    form.OnClose = [&](TObject*) { ++closes; };
    other.OnPaint = other.OnResize = other.OnClose = [&](TObject*) { ++strays; };
    PushWindowEvent(form.Handle(), c.event, 300, 200);
    Application.ProcessMessages();
    EXPECT_EQ(paints, c.paints);
    EXPECT_EQ(resizes, c.resizes);
    EXPECT_EQ(closes, c.closes);
    EXPECT_EQ(strays, 0);
  }
}

TEST_F(Forms, EventsForAVanishedWindowAreDropped) {
  HWND gone = 0;
  {
    TForm form;
    gone = form.Handle();
    form.OnPaint = [](TObject*) { ADD_FAILURE() << "painted after destruction"; };
    PushWindowEvent(gone, SDL_WINDOWEVENT_EXPOSED);
    PushClick(gone, 1, 1);
  }
  TForm next;  // a later window must not inherit the old handle
  EXPECT_NE(next.Handle(), gone);
  next.OnPaint = [](TObject*) { ADD_FAILURE() << "got another window's event"; };
  Application.ProcessMessages();
}

TEST_F(Forms, HandleIsStableAndClientSizeFollowsTheSetter) {
  TForm form;
  const HWND h = form.Handle();
  EXPECT_NE(h, 0u);
  form.SetClientSize(320, 200);
  EXPECT_EQ(form.ClientWidth(), 320);
  EXPECT_EQ(form.ClientHeight(), 200);
  int resizes = 0;
  Application.ProcessMessages();  // the resize of the hidden window above
  form.OnResize = [&](TObject*) {
    ++resizes;
    EXPECT_EQ(form.ClientWidth(), 400);  // already the new size when the event runs
  };
  form.Show();
  form.SetClientSize(400, 300);
  PumpUntil([&] { return resizes > 0; }, 500);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(form.ClientHeight(), 300);
  form.SetClientSize(0, 50);  // refused: a window has at least one pixel
  EXPECT_EQ(form.ClientWidth(), 400);
  form.SetCaption("KALVERN (v0.5.5)");
  EXPECT_EQ(form.Caption(), "KALVERN (v0.5.5)");
  EXPECT_EQ(form.Handle(), h);
}

TEST_F(Forms, ShowHideAndCloseOfAnOrdinaryForm) {
  TForm form;
  EXPECT_FALSE(form.Visible());  // created hidden
  form.Show();
  EXPECT_TRUE(form.Visible());
  int closes = 0;
  form.OnClose = [&](TObject*) { ++closes; };
  form.Close();  // not the main form: it only hides, the application goes on
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(Application.Terminated());
}

// ---- modal loop -------------------------------------------------------------------------

TEST_F(Forms, ModalLoopEndsOnResultOrClose) {
  enum class End { TimerSetsOk, CloseRequest, CloseKeepsResult };
  struct Case {
    const char* name;
    End end;
    int result;
  };
  const Case cases[] = {
      {"timer sets the result", End::TimerSetsOk, mrOk},
      {"close request", End::CloseRequest, mrCancel},
      {"close after a result was set", End::CloseKeepsResult, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TForm form;
    TTimer timer;
    int idles = 0;
    Application.OnIdle = [&](TObject*, bool&) { ++idles; };
    form.SetModalResult(mrOk);  // a result left from before must not end the new loop
    switch (c.end) {
      case End::TimerSetsOk:
        timer.SetInterval(5);
        timer.OnTimer = [&](TObject*) {
          timer.SetEnabled(false);
          form.SetModalResult(mrOk);
        };
        timer.SetEnabled(true);
        break;
      case End::CloseRequest:
        PushWindowEvent(form.Handle(), SDL_WINDOWEVENT_CLOSE);
        break;
      case End::CloseKeepsResult:
        form.OnClose = [&](TObject*) { form.SetModalResult(7); };
        PushWindowEvent(form.Handle(), SDL_WINDOWEVENT_CLOSE);
        break;
    }
    EXPECT_EQ(form.ShowModal(), c.result);
    EXPECT_EQ(idles, 0);  // the game's frames do not run under a modal form
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(Application.Terminated());
  }
}

// ---- timers -----------------------------------------------------------------------------

TEST_F(Forms, TimerFiresRepeatedlyOnTheLoop) {
  TTimer timer;
  int ticks = 0;
  const auto mainThread = SDL_ThreadID();
  timer.OnTimer = [&](TObject* s) {
    EXPECT_EQ(s, &timer);
    EXPECT_EQ(SDL_ThreadID(), mainThread);
    ++ticks;
  };
  timer.SetInterval(2);
  EXPECT_FALSE(timer.Enabled());  // nothing runs until enabled
  PumpFor(20);
  EXPECT_EQ(ticks, 0);
  timer.SetEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }, 2000));
}

TEST_F(Forms, TimerWithIntervalZeroNeverFires) {
  TTimer timer;
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetInterval(0);
  timer.SetEnabled(true);
  PumpFor(40);
  EXPECT_EQ(ticks, 0);
  timer.SetInterval(2);  // a usable interval starts it
  EXPECT_TRUE(PumpUntil([&] { return ticks > 0; }, 2000));
}

// Events already queued when a timer stops, restarts or dies must never be delivered:
// not to the stopped timer, and not to a new timer that took over its memory.
TEST_F(Forms, QueuedTimerEventsDieWithTheirTimer) {
  int ticks = 0;
  {
    SCOPED_TRACE("disabled");
    TTimer timer;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetInterval(1);
    timer.SetEnabled(true);
    SDL_Delay(25);  // events pile up in the queue, unhandled
    timer.SetEnabled(false);
    PumpFor(20);
    EXPECT_EQ(ticks, 0);
  }
  {
    SCOPED_TRACE("restarted with a long interval");
    TTimer timer;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetInterval(1);
    timer.SetEnabled(true);
    SDL_Delay(25);
    timer.SetInterval(60000);
    PumpFor(20);
    EXPECT_EQ(ticks, 0);
  }
  {
    SCOPED_TRACE("destroyed, then replaced");
    auto timer = std::make_unique<TTimer>();
    timer->OnTimer = [&](TObject*) { ++ticks; };
    timer->SetInterval(1);
    timer->SetEnabled(true);
    SDL_Delay(25);
    timer.reset();
    auto successor = std::make_unique<TTimer>();
    successor->OnTimer = [&](TObject*) { ++ticks; };
    successor->SetInterval(60000);
    successor->SetEnabled(true);
    PumpFor(20);
    EXPECT_EQ(ticks, 0);
  }
}

// ---- clicks -----------------------------------------------------------------------------

TEST_F(Forms, ClickGoesToTheTopmostControlUnderIt) {
  TForm form;
  form.SetClientSize(100, 100);
  Patch lower(&form, TRect{10, 10, 60, 60}, 0x0000FF);
  Patch upper(&form, TRect{40, 40, 90, 90}, 0x00FF00);
  Patch hidden(&form, TRect{0, 0, 100, 20}, 0xFF0000);
  hidden.Visible = false;
  int formClicks = 0;
  form.OnClick = [&](TObject* s) { EXPECT_EQ(s, &form); ++formClicks; };
  struct Case {
    const char* name;
    int x, y;
    Uint8 button;
    int lower, upper, form;
  };
  const Case cases[] = {
      {"only the lower control", 15, 30, SDL_BUTTON_LEFT, 1, 0, 0},
      {"where both overlap", 50, 50, SDL_BUTTON_LEFT, 0, 1, 0},
      {"only the upper control", 85, 85, SDL_BUTTON_LEFT, 0, 1, 0},
      {"bare form", 5, 95, SDL_BUTTON_LEFT, 0, 0, 1},
      {"under a hidden control", 15, 15, SDL_BUTTON_LEFT, 1, 0, 0},
      {"right edge is outside", 90, 50, SDL_BUTTON_LEFT, 0, 0, 1},
      {"right button", 50, 50, SDL_BUTTON_RIGHT, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lower.clicks = upper.clicks = hidden.clicks = formClicks = 0;
    PushClick(form.Handle(), c.x, c.y, c.button);
    Application.ProcessMessages();
    EXPECT_EQ(lower.clicks, c.lower);
    EXPECT_EQ(upper.clicks, c.upper);
    EXPECT_EQ(formClicks, c.form);
    EXPECT_EQ(hidden.clicks, 0);
  }
}

// ---- painting ---------------------------------------------------------------------------

TEST_F(Forms, RepaintErasesWithTheColourAndPaintsControlsInOrder) {
  TForm form;
  form.SetClientSize(40, 30);
  form.SetColor(0x00336699);  // 0x00BBGGRR
  Patch a(&form, TRect{0, 0, 20, 30}, 0x000000FF);
  Patch b(&form, TRect{10, 0, 30, 30}, 0x0000FF00);  // created later, so drawn over a
  int paints = 0;
  form.OnPaint = [&](TObject*) { ++paints; };
  PushWindowEvent(form.Handle(), SDL_WINDOWEVENT_EXPOSED);
  Application.ProcessMessages();
  EXPECT_EQ(paints, 1);
  SDL_Surface* s = WindowSurface(form);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SurfacePixel(s, 5, 5), 0xFF0000u);    // a, red
  EXPECT_EQ(SurfacePixel(s, 15, 5), 0x00FF00u);   // b over a, green
  EXPECT_EQ(SurfacePixel(s, 35, 29), 0x996633u);  // background
}

// The game window erases nothing itself and draws everything in OnPaint: the form must
// not clear the window first, or every expose would flash the background.
TEST_F(Forms, RepaintLeavesTheWindowAloneWhenEraseIsSuppressed) {
  TForm form;
  form.SetClientSize(16, 16);
  form.SetColor(clWhite);
  int erases = 0, paints = 0;
  form.OnEraseBkgnd = [&](TMessage& m) {
    EXPECT_EQ(m.Msg, WM_ERASEBKGND);
    ++erases;
    m.Result = 1;
  };
  form.OnPaint = [&](TObject*) { ++paints; };
  SDL_Surface* s = WindowSurface(form);
  ASSERT_NE(s, nullptr);
  FillSurface(s, 0x123456);
  form.Repaint();
  EXPECT_EQ(erases, 1);
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(SurfacePixel(s, 8, 8), 0x123456u);

  form.OnEraseBkgnd = [](TMessage&) {};  // not handled: the form erases
  form.Repaint();
  EXPECT_EQ(SurfacePixel(s, 8, 8), 0xFFFFFFu);
}

TEST_F(Forms, InvalidateRepaintsOnceFromTheLoop) {
  TForm form;
  form.SetClientSize(8, 8);
  Patch p(&form, TRect{0, 0, 8, 8}, clBlack);
  int paints = 0;
  form.OnPaint = [&](TObject*) { ++paints; };
  p.Invalidate();
  p.Invalidate();
  EXPECT_EQ(paints, 0);  // later, not inside the call
  Application.ProcessMessages();
  EXPECT_EQ(paints, 1);
}

// ---- window output ----------------------------------------------------------------------

namespace {

// What BitBlt must leave in a surface pre-filled with `marker`: the source pixel where
// the destination rectangle and the source bitmap both cover it, else the marker.
std::uint32_t ExpectedPixel(const TBitmap& src, int px, int py, int x, int y, int w, int h, int sx,
                            int sy, std::uint32_t marker) {
  if (px < x || px >= x + w || py < y || py >= y + h) return marker;
  const int bx = sx + (px - x), by = sy + (py - y);
  if (bx < 0 || by < 0 || bx >= src.Width() || by >= src.Height()) return marker;
  return src.ScanLine(by)[bx];
}

}  // namespace

TEST_F(Forms, BitBltCopiesAndClipsToTheWindowAndTheSource) {
  TForm form;
  form.SetClientSize(48, 32);
  TBitmap src;
  src.SetSize(24, 20);
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) src.ScanLine(y)[x] = 0x010000u * x + 0x000100u * y + 7;
  TBitmap wide;  // as wide as the window: the one-copy path for whole rows
  wide.SetSize(48, 40);
  for (int y = 0; y < wide.Height(); ++y)
    for (int x = 0; x < wide.Width(); ++x) wide.ScanLine(y)[x] = 0x00ABCDu ^ (x * 131 + y * 7);

  struct Case {
    const char* name;
    const TBitmap& bmp;
    int x, y, w, h, sx, sy;
  };
  const Case cases[] = {
      {"inside", src, 5, 3, 10, 8, 2, 1},
      {"whole rows", wide, 0, 0, 48, 32, 0, 0},
      {"whole rows, lower part of the source", wide, 0, 4, 48, 40, 0, 6},
      {"past the right and bottom", src, 40, 25, 24, 20, 0, 0},
      {"past the left and top", src, -6, -4, 24, 20, 0, 0},
      {"source offset past its edge", src, 0, 0, 30, 30, 20, 15},
      {"negative source offset", src, 10, 10, 10, 10, -3, -2},
      {"entirely outside", src, 100, 100, 10, 10, 0, 0},
      {"zero size", src, 3, 3, 0, 0, 0, 0},
      {"negative size", src, 3, 3, -5, 4, 0, 0},
  };
  constexpr std::uint32_t kMarker = 0x5A5A5A;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_Surface* s = WindowSurface(form);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->w, 48);
    FillSurface(s, kMarker);
    const HDC dc = GetDC(form.Handle());
    ASSERT_NE(dc, 0u);
    EXPECT_TRUE(BitBlt(dc, c.x, c.y, c.w, c.h, c.bmp, c.sx, c.sy, SRCCOPY));
    EXPECT_EQ(ReleaseDC(form.Handle(), dc), 1);
    int wrong = 0;
    for (int py = 0; py < s->h; ++py)
      for (int px = 0; px < s->w; ++px)
        if (SurfacePixel(s, px, py) !=
            ExpectedPixel(c.bmp, px, py, c.x, c.y, c.w, c.h, c.sx, c.sy, kMarker))
          ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(Forms, BitBltFollowsAResizedWindow) {
  TForm form;
  form.SetClientSize(8, 8);
  TBitmap src;
  src.SetSize(64, 64);
  src.Canvas().Brush.Color = clWhite;
  src.Canvas().FillRect(TRect{0, 0, 64, 64});
  HDC dc = GetDC(form.Handle());
  EXPECT_TRUE(BitBlt(dc, 0, 0, 64, 64, src, 0, 0, SRCCOPY));
  ReleaseDC(form.Handle(), dc);
  form.SetClientSize(50, 40);
  dc = GetDC(form.Handle());
  EXPECT_TRUE(BitBlt(dc, 0, 0, 64, 64, src, 0, 0, SRCCOPY));
  ReleaseDC(form.Handle(), dc);
  SDL_Surface* s = WindowSurface(form);
  ASSERT_EQ(s->w, 50);
  EXPECT_EQ(SurfacePixel(s, 49, 39), 0xFFFFFFu);
}

TEST_F(Forms, WindowOutputWithoutAWindowFailsQuietly) {
  TBitmap src;
  src.SetSize(4, 4);
  HWND gone = 0;
  {
    TForm form;
    gone = form.Handle();
  }
  for (HWND h : {HWND{0}, gone}) {
    const HDC dc = GetDC(h);
    EXPECT_EQ(dc, 0u);
    EXPECT_FALSE(BitBlt(dc, 0, 0, 4, 4, src, 0, 0, SRCCOPY));
    EXPECT_EQ(ReleaseDC(h, dc), 0);
  }
}
