// The contract of forms, the message loop and window output, run against every driver:
// events come from the driver's probe (tests/platform/probe.h) as its window system would
// send them, and what a window shows is read back through ShownPixel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/windc.h"
#include "tests/platform/patch.h"
#include "tests/platform/probe.h"

namespace {
using contract::PumpFor;
using contract::PumpUntil;

contract::Probe& Probe() { return contract::Active(); }


// The colour the window shows at (x, y), as the game's TColor.
TColor Shown(const TForm& form, int x, int y) {
  return TBitmap::FromPixel(platform_testing::ShownPixel(form.Handle(), x, y));
}

class Forms : public ::testing::Test {
 protected:
  // Events left over from another test (its windows are gone) must not leak in.
  void SetUp() override { Application.ProcessMessages(); }
  void TearDown() override {
    Application.OnIdle = nullptr;
    Application.DestroyForms();
    Application.ProcessMessages();
  }
};

}  // namespace

// ---- the application's loop ------------------------------------------------------------

// The loop must call OnIdle back to back while Done stays false, and a Close of the main
// form inside a pass lets that pass finish and stops the loop before the next one.
TEST_F(Forms, IdleRepeatsWhileNotDoneAndCloseEndsRunAfterThePass) {
  struct Main : TForm {};
  Main* main = nullptr;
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

// With Done left true the loop waits until an event arrives; a loop that spun instead
// would call OnIdle thousands of times while the timer ticks three times. A busy machine
// may wake the loop late with two ticks due, handled back to back before the next idle
// pass, so only the first pass's idle call is certain.
// The loop ends at the first idle pass after three ticks: on a busy machine the showing's
// own events may take longer than a tick to come through, so the idle passes are counted
// against the ticks they came between, not against a time.
TEST_F(Forms, IdleWaitsForTheNextEventWhenDone) {
  struct Main : TForm {};
  Main* main = nullptr;
  Application.CreateForm(main);
  TTimer timer;
  int ticks = 0, idles = 0;
  timer.SetInterval(15);
  timer.OnTimer = [&](TObject*) {
    // Bounded, so a loop that never idles fails the test instead of hanging it.
    if (++ticks == 200) Application.Terminate();
  };
  timer.SetEnabled(true);
  Application.OnIdle = [&](TObject*, bool&) {
    ++idles;
    if (ticks >= 3) Application.Terminate();
  };
  Application.Run();
  EXPECT_GE(ticks, 3);
  EXPECT_LT(ticks, 200) << "the loop never idled";
  // A loop that spins instead of waiting makes thousands of idle passes a tick.
  EXPECT_LT(idles, 7 * ticks);
}

// Closing the main window from outside, or the system asking the program to quit, ends
// the loop within a pass or two.
TEST_F(Forms, ACloseRequestOrAQuitEndsRun) {
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit" : "close request");
    struct Main : TForm {};
    Main* main = nullptr;
    Application.CreateForm(main);
    bool destroyed = false;
    main->OnDestroy = [&](TObject*) { destroyed = true; };
    int idles = 0;
    Application.OnIdle = [&](TObject*, bool& done) {
      if (++idles == 3) quit ? Probe().Quit() : Probe().CloseRequest(main->Handle());
      done = false;
    };
    Application.Run();
    EXPECT_GE(idles, 3);
    EXPECT_LT(idles, 1000);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(Application.Terminated()) << "ready to run again";
  }
}

TEST_F(Forms, DestroyEventsRunNewestFirstWhileTheWindowsAreStillThere) {
  struct Main : TForm {};
  std::vector<std::string> order;
  Main* a = nullptr;
  Main* b = nullptr;
  Application.CreateForm(a);
  Application.CreateForm(b);
  EXPECT_EQ(Application.MainForm(), a);
  a->OnDestroy = [&](TObject*) { order.push_back(GetDC(a->Handle()) ? "a" : "a (gone)"); };
  b->OnDestroy = [&](TObject*) { order.push_back(GetDC(b->Handle()) ? "b" : "b (gone)"); };
  const HWND ha = a->Handle();
  Application.Terminate();
  Application.Run();
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(GetDC(ha), 0u) << "the windows go with their forms";
}

// ---- window events ----------------------------------------------------------------------

TEST_F(Forms, WindowEventsReachTheirForm) {
  enum class Kind { Expose, Close, Click };
  struct Case {
    const char* name;
    Kind kind;
    int paints, closes, clicks;
  };
  const Case cases[] = {
      {"exposed", Kind::Expose, 1, 0, 0},
      {"close request", Kind::Close, 0, 1, 0},
      {"click", Kind::Click, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TForm form, other;
    int paints = 0, closes = 0, clicks = 0, strays = 0;
    form.OnPaint = [&](TObject* s) {
      EXPECT_EQ(s, &form);
      ++paints;
    };
    form.OnClose = [&](TObject*) { ++closes; };
    form.OnClick = [&](TObject*) { ++clicks; };
    other.OnPaint = other.OnClose = other.OnClick = [&](TObject*) { ++strays; };
    switch (c.kind) {
      case Kind::Expose: Probe().Expose(form.Handle()); break;
      case Kind::Close: Probe().CloseRequest(form.Handle()); break;
      case Kind::Click: Probe().Click(form.Handle(), 3, 3); break;
    }
    PumpFor(5);
    EXPECT_EQ(paints, c.paints);
    EXPECT_EQ(closes, c.closes);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(strays, 0);
  }
}

TEST_F(Forms, EventsForAVanishedWindowAreDropped) {
  HWND gone = 0;
  {
    TForm form;
    gone = form.Handle();
    form.OnPaint = [](TObject*) { ADD_FAILURE() << "painted after destruction"; };
    Probe().Expose(gone);
    Probe().Click(gone, 1, 1);
  }
  TForm next;  // a later window must not inherit the old handle
  EXPECT_NE(next.Handle(), gone);
  next.OnPaint = next.OnClick = [](TObject*) { ADD_FAILURE() << "got another window's event"; };
  PumpFor(5);
}

TEST_F(Forms, HandleIsStableAndClientSizeFollowsTheSetter) {
  TForm form;
  const HWND h = form.Handle();
  EXPECT_NE(h, 0u);
  form.SetClientSize(320, 200);
  EXPECT_EQ(form.ClientWidth(), 320);
  EXPECT_EQ(form.ClientHeight(), 200);
  PumpFor(5);  // the resize of the hidden window above
  int resizes = 0;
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
  form.SetBorderStyle(TBorderStyle::bsNone);
  form.SetFormStyle(TFormStyle::fsStayOnTop);
  EXPECT_EQ(form.ClientWidth(), 400) << "the client keeps its size when the frame goes";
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
        Probe().CloseRequest(form.Handle());
        break;
      case End::CloseKeepsResult:
        form.OnClose = [&](TObject*) { form.SetModalResult(7); };
        Probe().CloseRequest(form.Handle());
        break;
    }
    EXPECT_EQ(form.ShowModal(), c.result);
    EXPECT_EQ(idles, 0);  // the game's frames do not run under a modal form
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(Application.Terminated());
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
  form.OnClick = [&](TObject* s) {
    EXPECT_EQ(s, &form);
    ++formClicks;
  };
  struct Case {
    const char* name;
    int x, y;
    int lower, upper, form;
  };
  const Case cases[] = {
      {"only the lower control", 15, 30, 1, 0, 0},
      {"where both overlap", 50, 50, 0, 1, 0},
      {"only the upper control", 85, 85, 0, 1, 0},
      {"bare form", 5, 95, 0, 0, 1},
      {"under a hidden control", 15, 15, 1, 0, 0},
      {"right edge is outside", 90, 50, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lower.clicks = upper.clicks = hidden.clicks = formClicks = 0;
    Probe().Click(form.Handle(), c.x, c.y);
    PumpFor(5);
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
  Probe().Expose(form.Handle());
  PumpUntil([&] { return paints > 0; }, 500);
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(Shown(form, 5, 5), 0x0000FFu);     // a, red
  EXPECT_EQ(Shown(form, 15, 5), 0x00FF00u);    // b over a, green
  EXPECT_EQ(Shown(form, 35, 29), 0x336699u);   // background
}

// The game window erases nothing itself and draws everything in OnPaint: the form must
// not clear the window first, or every expose would flash the background.
TEST_F(Forms, RepaintLeavesTheWindowAloneWhenEraseIsSuppressed) {
  TForm form;
  form.SetClientSize(16, 16);
  form.SetColor(clWhite);
  TBitmap marker;
  marker.SetSize(16, 16);
  marker.Canvas().Brush.Color = 0x563412;
  marker.Canvas().FillRect(TRect{0, 0, 16, 16});
  const HDC dc = GetDC(form.Handle());
  ASSERT_TRUE(BitBlt(dc, 0, 0, 16, 16, marker, 0, 0, SRCCOPY));
  ReleaseDC(form.Handle(), dc);
  int erases = 0, paints = 0;
  form.OnEraseBkgnd = [&](TMessage& m) {
    EXPECT_EQ(m.Msg, WM_ERASEBKGND);
    ++erases;
    m.Result = 1;
  };
  form.OnPaint = [&](TObject*) { ++paints; };
  form.Repaint();
  EXPECT_EQ(erases, 1);
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(Shown(form, 8, 8), 0x563412u);

  form.OnEraseBkgnd = [](TMessage&) {};  // not handled: the form erases
  form.Repaint();
  EXPECT_EQ(Shown(form, 8, 8), clWhite);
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
  PumpUntil([&] { return paints > 0; }, 500);
  PumpFor(5);
  EXPECT_EQ(paints, 1);
}

// ---- fullscreen ---------------------------------------------------------------------------

TEST_F(Forms, FullScreenCoversTheDisplayAndComesBackToTheOldSize) {
  if (const std::string why = Probe().NoFullScreen(); !why.empty()) GTEST_SKIP() << why;
  TForm form;
  form.SetClientSize(640, 400);
  form.Show();
  PumpFor(5);
  int resizes = 0;
  form.OnResize = [&](TObject*) { ++resizes; };
  form.SetFullScreen(true);
  int dw = 0, dh = 0;
  Probe().DisplaySize(form.Handle(), dw, dh);
  ASSERT_GT(dw, 640) << "a display no wider than the window cannot tell fullscreen from windowed";
  EXPECT_TRUE(form.FullScreen());
  EXPECT_EQ(form.ClientWidth(), dw);
  EXPECT_EQ(form.ClientHeight(), dh);
  PumpUntil([&] { return resizes > 0; }, 500);
  EXPECT_GE(resizes, 1);  // the game re-presents at the new size
  // A second "on" must not take the fullscreen size as the one to go back to.
  form.SetFullScreen(true);
  form.SetFullScreen(false);
  EXPECT_FALSE(form.FullScreen());
  EXPECT_EQ(form.ClientWidth(), 640);
  EXPECT_EQ(form.ClientHeight(), 400);
  form.SetFullScreen(false);  // already windowed: nothing changes
  EXPECT_EQ(form.ClientWidth(), 640);
}

// F11, or Enter with Alt, toggles the main form's fullscreen on a fresh press in its
// window. F11 reaches the form like any key; the Enter of Alt+Enter does not, and the key
// state reads it as up until it is released, so the title screen does not take it for a
// start.
TEST_F(Forms, TheLoopTogglesTheMainFormOnFreshPressesOnly) {
  if (const std::string why = Probe().NoInput(); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = Probe().NoFullScreen(); !why.empty()) GTEST_SKIP() << why;
  struct Main : TForm {};
  Main* main = nullptr;
  Application.CreateForm(main);
  main->SetClientSize(640, 400);
  main->Show();
  TForm other;
  other.Show();
  std::vector<int> keys;
  main->OnKeyDown = [&](TObject*, std::uint16_t& k, TShiftState) { keys.push_back(k); };
  PumpFor(5);
  constexpr int F11 = 0x7A, F10 = 0x79;
  struct Case {
    const char* name;
    HWND window;
    int vk;
    std::uint32_t shift;
    bool repeat;
    bool toggles, heard;
  };
  const Case cases[] = {
      {"F11", main->Handle(), F11, 0, false, true, true},
      {"F11 auto-repeat", main->Handle(), F11, 0, true, false, true},
      {"F11 again", main->Handle(), F11, 0, false, true, true},
      {"Alt+Enter", main->Handle(), VK_RETURN, ssAlt, false, true, false},
      {"Alt+Enter auto-repeat", main->Handle(), VK_RETURN, ssAlt, true, false, false},
      {"Alt+Enter again", main->Handle(), VK_RETURN, ssAlt, false, true, false},
      {"Enter alone", main->Handle(), VK_RETURN, 0, false, false, true},
      {"Ctrl+Enter", main->Handle(), VK_RETURN, ssCtrl, false, false, true},
      {"F10", main->Handle(), F10, 0, false, false, true},
      {"F11 in another window", other.Handle(), F11, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool before = main->FullScreen();
    keys.clear();
    Probe().Press(c.window, c.vk, c.shift, c.repeat);
    PumpFor(5);
    EXPECT_EQ(main->FullScreen(), c.toggles ? !before : before);
    EXPECT_FALSE(other.FullScreen());
    EXPECT_EQ(keys, c.heard ? std::vector<int>{c.vk} : std::vector<int>{});
    if (c.vk == VK_RETURN) {
      const bool chord = (c.shift & ssAlt) != 0;
      EXPECT_EQ(GetAsyncKeyState(VK_RETURN) != 0, !chord) << "the chord's Enter reads as up";
    }
    Probe().Release(c.vk);
    PumpFor(5);
  }
  EXPECT_FALSE(main->FullScreen());
  EXPECT_EQ(main->ClientWidth(), 640);
  // The key state may show the chord before its event is handled: a poll then already
  // reads its Enter as up.
  constexpr int VkAlt = 0x12;
  Probe().Press(main->Handle(), VkAlt, ssAlt);
  Probe().Press(main->Handle(), VK_RETURN, ssAlt);
  EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0) << "polled before the loop saw the key";
  Probe().Release(VkAlt);
  EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0) << "Alt let go first, Enter still held";
  PumpFor(5);
  EXPECT_TRUE(main->FullScreen());
  EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
  Probe().Release(VK_RETURN);
  main->SetFullScreen(false);
  PumpFor(5);
  // Once the chord's Enter is up, Enter is the game's again.
  Probe().Press(main->Handle(), VK_RETURN, ssAlt);
  PumpFor(5);
  Probe().Release(VK_RETURN);
  EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
  Probe().Press(main->Handle(), VK_RETURN);
  PumpFor(5);
  EXPECT_NE(GetAsyncKeyState(VK_RETURN), 0);
  Probe().Release(VK_RETURN);
  main->SetFullScreen(false);
}

// ---- window output ----------------------------------------------------------------------

namespace {

// What BitBlt must leave in a window pre-filled with `marker`: the source pixel where the
// destination rectangle and the source bitmap both cover it, else the marker.
std::uint32_t ExpectedPixel(const TBitmap& src, int px, int py, int x, int y, int w, int h, int sx,
                            int sy, std::uint32_t marker) {
  if (px < x || px >= x + w || py < y || py >= y + h) return marker;
  const int bx = sx + (px - x), by = sy + (py - y);
  if (bx < 0 || by < 0 || bx >= src.Width() || by >= src.Height()) return marker;
  return src.ScanLine(by)[bx];
}

void Fill(TBitmap& b, int w, int h, std::uint32_t word) {
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.ScanLine(y)[x] = word;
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
  TBitmap marker;
  Fill(marker, 48, 32, kMarker);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HDC dc = GetDC(form.Handle());
    ASSERT_NE(dc, 0u);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 48, 32, marker, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(dc, c.x, c.y, c.w, c.h, c.bmp, c.sx, c.sy, SRCCOPY));
    EXPECT_EQ(ReleaseDC(form.Handle(), dc), 1);
    int wrong = 0;
    for (int py = 0; py < 32; ++py)
      for (int px = 0; px < 48; ++px)
        if (platform_testing::ShownPixel(form.Handle(), px, py) !=
            ExpectedPixel(c.bmp, px, py, c.x, c.y, c.w, c.h, c.sx, c.sy, kMarker))
          ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

// Several rectangles in one copy: each lands where it is, nothing between them changes,
// and more than the limit are taken as their bounding box.
TEST_F(Forms, BitBltRectsCopiesEachRectangleInPlace) {
  TForm form;
  form.SetClientSize(40, 40);
  TBitmap marker, src;
  Fill(marker, 40, 40, 0x111111);
  Fill(src, 40, 40, 0xEEEEEE);
  const TRect two[] = {{0, 0, 10, 10}, {20, 25, 40, 30}};
  const HDC dc = GetDC(form.Handle());
  ASSERT_TRUE(BitBlt(dc, 0, 0, 40, 40, marker, 0, 0, SRCCOPY));
  ASSERT_TRUE(BitBltRects(dc, src, two, 2));
  EXPECT_EQ(platform_testing::ShownPixel(form.Handle(), 5, 5), 0xEEEEEEu);
  EXPECT_EQ(platform_testing::ShownPixel(form.Handle(), 39, 29), 0xEEEEEEu);
  EXPECT_EQ(platform_testing::ShownPixel(form.Handle(), 15, 15), 0x111111u);
  EXPECT_EQ(platform_testing::ShownPixel(form.Handle(), 39, 30), 0x111111u);
  EXPECT_TRUE(BitBltRects(dc, src, two, 0)) << "nothing to copy is no failure";

  ASSERT_TRUE(BitBlt(dc, 0, 0, 40, 40, marker, 0, 0, SRCCOPY));
  std::vector<TRect> many;
  for (int i = 0; i <= MaxBlitRects; ++i) many.push_back(TRect{i, 2 * i % 7, i + 1, 2 * i % 7 + 1});
  ASSERT_TRUE(BitBltRects(dc, src, many.data(), static_cast<int>(many.size())));
  EXPECT_EQ(platform_testing::ShownPixel(form.Handle(), 20, 3), 0xEEEEEEu) << "inside the box";
  EXPECT_EQ(platform_testing::ShownPixel(form.Handle(), 20, 8), 0x111111u) << "below it";
  ReleaseDC(form.Handle(), dc);
}

TEST_F(Forms, BitBltFollowsAResizedWindow) {
  TForm form;
  form.SetClientSize(8, 8);
  TBitmap src;
  Fill(src, 64, 64, 0xFFFFFF);
  HDC dc = GetDC(form.Handle());
  EXPECT_TRUE(BitBlt(dc, 0, 0, 64, 64, src, 0, 0, SRCCOPY));
  ReleaseDC(form.Handle(), dc);
  form.SetClientSize(50, 40);
  dc = GetDC(form.Handle());
  EXPECT_TRUE(BitBlt(dc, 0, 0, 64, 64, src, 0, 0, SRCCOPY));
  ReleaseDC(form.Handle(), dc);
  EXPECT_EQ(platform_testing::ShownPixel(form.Handle(), 49, 39), 0xFFFFFFu);
  EXPECT_EQ(platform_testing::ShownPixel(form.Handle(), 50, 39), 0u) << "outside the client";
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
    EXPECT_EQ(platform_testing::ShownPixel(h, 0, 0), 0u);
  }
}

// A bitmap sized for the window draws into what the window shows; the window takes its
// memory back when its size changes, leaving the bitmap empty to be sized again.
TEST_F(Forms, SizeBitmapForWindowLendsTheWindowsMemoryUntilTheSizeChanges) {
  TForm form;
  form.SetClientSize(32, 24);
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "memory refused" : "memory lent");
    platform_testing::RefuseWindowMemory(refuse);
    TBitmap bmp;
    ASSERT_TRUE(SizeBitmapForWindow(bmp, form.Handle(), 32, 24));
    EXPECT_EQ(bmp.Width(), 32);
    const bool lent = bmp.Borrowed();
    if (refuse) {
      EXPECT_FALSE(lent);
    }
    bmp.Canvas().Brush.Color = 0x00FF00;
    bmp.Canvas().FillRect(TRect{0, 0, 32, 24});
    const HDC dc = GetDC(form.Handle());
    ASSERT_TRUE(BitBlt(dc, 0, 0, 32, 24, bmp, 0, 0, SRCCOPY));
    ReleaseDC(form.Handle(), dc);
    EXPECT_EQ(Shown(form, 31, 23), 0x00FF00u);
    // Another size than the client's is storage of the bitmap's own.
    TBitmap other;
    ASSERT_TRUE(SizeBitmapForWindow(other, form.Handle(), 16, 16));
    EXPECT_FALSE(other.Borrowed());
    form.SetClientSize(40, 30);
    if (lent) {
      EXPECT_EQ(bmp.Width(), 0) << "taken back with the old size";
      EXPECT_FALSE(bmp.Borrowed());
    }
    platform_testing::RefuseWindowMemory(false);
    form.SetClientSize(32, 24);
  }
}

// A client too big for any picture (past 1 GiB of pixels) gets no bitmap: the window's
// memory is not asked for, and the bitmap stays empty until a size that fits.
TEST_F(Forms, SizeBitmapForWindowRefusesAPictureTooBigForAnyBitmap) {
  TForm form;
  form.SetClientSize(20000, 20000);
  TBitmap bmp;
  EXPECT_FALSE(SizeBitmapForWindow(bmp, form.Handle(), 20000, 20000));
  EXPECT_EQ(bmp.Width(), 0);
  EXPECT_FALSE(bmp.Borrowed());
  form.SetClientSize(64, 48);
  EXPECT_TRUE(SizeBitmapForWindow(bmp, form.Handle(), 64, 48));
  EXPECT_EQ(bmp.Width(), 64);
}
