// Forms, window output and keys on wine's real Win32, beyond the contract tests: each test
// drives the backend and asks Windows itself what became of it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/timing.h"
#include "platform/windc.h"
#include "tests/platform/patch.h"
#include "tests/platform/win32/probe.h"

namespace {

// Handles messages until done() holds or the time is up, never blocking, so a broken
// loop fails the test instead of hanging it.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    Application.ProcessMessages();
    if (done()) return true;
    Sleep(1);
  }
  return done();
}

void PumpFor(int ms) { PumpUntil([] { return false; }, ms); }

std::intptr_t Point(int x, int y) { return (static_cast<std::intptr_t>(y) << 16) | x; }


std::uint32_t Pattern(int x, int y) {
  return (static_cast<std::uint32_t>(x * 3 & 0xFF) << 16) | (static_cast<std::uint32_t>(y * 5 & 0xFF) << 8) |
         static_cast<std::uint32_t>((x ^ y) & 0xFF);
}

}  // namespace

TEST(Win32Forms, AFormIsARealWindowForItsWholeLife) {
  auto form = std::make_unique<TForm>();
  const HWND h = form->Handle();
  ASSERT_TRUE(probe::IsWindow(h));
  EXPECT_FALSE(form->Visible()) << "hidden until shown";
  EXPECT_TRUE(probe::HasCaption(h)) << "an ordinary sizeable caption window";

  form->SetClientSize(320, 200);
  int w = 0, hh = 0;
  ASSERT_TRUE(probe::ClientRect(h, w, hh));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(hh, 200);
  EXPECT_EQ(form->ClientWidth(), 320);
  EXPECT_EQ(form->ClientHeight(), 200);

  form->SetCaption("KALVERN (v0.5.5)");
  EXPECT_EQ(probe::WindowText(h), "KALVERN (v0.5.5)");

  form->SetBorderStyle(TBorderStyle::bsNone);
  EXPECT_FALSE(probe::HasCaption(h));
  ASSERT_TRUE(probe::ClientRect(h, w, hh));
  EXPECT_EQ(w, 320) << "the client keeps its size when the frame goes";
  EXPECT_EQ(hh, 200);
  form->SetFormStyle(TFormStyle::fsStayOnTop);
  EXPECT_TRUE(probe::IsTopmost(h));

  form->Show();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(GetFocus(), h) << "a shown form takes the keyboard";
  form->Hide();
  EXPECT_FALSE(form->Visible());

  form.reset();
  EXPECT_FALSE(probe::IsWindow(h)) << "the window goes with its form";
}

TEST(Win32Forms, FormsAreDestroyedNewestFirstWithTheirWindowsStillThere) {
  TForm* first = nullptr;
  TForm* second = nullptr;
  Application.CreateForm(first);
  Application.CreateForm(second);
  const HWND h1 = first->Handle(), h2 = second->Handle();
  std::vector<std::string> order;
  first->OnDestroy = [&](TObject*) { order.push_back(probe::IsWindow(h1) ? "first" : "first (gone)"); };
  second->OnDestroy = [&](TObject*) { order.push_back(probe::IsWindow(h2) ? "second" : "second (gone)"); };
  Application.DestroyForms();
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
  EXPECT_FALSE(probe::IsWindow(h1));
  EXPECT_FALSE(probe::IsWindow(h2));
  // A message for a window that is gone reaches nobody.
  probe::Post(h1, probe::WmClose, 0, 0);
  PumpFor(20);
}

TEST(Win32Forms, SystemMessagesReachTheFormsHandlers) {
  TForm form;
  int erases = 0, paints = 0, resizes = 0, closes = 0, clicks = 0;
  std::uint16_t key = 0;
  form.OnEraseBkgnd = [&](TMessage& m) {
    ++erases;
    m.Result = 1;
  };
  form.OnPaint = [&](TObject*) { ++paints; };
  form.OnResize = [&](TObject*) { ++resizes; };
  form.OnClose = [&](TObject*) { ++closes; };
  form.OnClick = [&](TObject*) { ++clicks; };
  form.OnKeyDown = [&](TObject*, std::uint16_t& k, TShiftState) { key = k; };
  Patch patch(&form, {10, 10, 30, 30}, 0x0000FF);
  form.SetClientSize(100, 80);
  form.Show();
  PumpFor(30);
  const HWND h = form.Handle();

  erases = paints = resizes = 0;
  EXPECT_EQ(probe::Send(h, probe::WmEraseBkgnd, 0, 0), 1) << "GDI never erases under the form";

  probe::Invalidate(h);
  EXPECT_TRUE(PumpUntil([&] { return paints > 0; }, 2000)) << "WM_PAINT reaches the paint event";
  EXPECT_GE(erases, 1) << "and the erase before it";

  form.SetClientSize(120, 90);
  EXPECT_TRUE(PumpUntil([&] { return resizes > 0; }, 2000)) << "WM_SIZE reaches the resize event";
  EXPECT_EQ(form.ClientWidth(), 120);

  probe::Send(h, probe::WmKeyDown, 0x27, 0);
  EXPECT_EQ(key, 0x27) << "WM_KEYDOWN with its virtual-key code";

  probe::Send(h, probe::WmLButtonDown, 0, Point(15, 15));
  EXPECT_EQ(patch.clicks, 1) << "a click on the control is the control's";
  EXPECT_EQ(clicks, 0);
  probe::Send(h, probe::WmLButtonDown, 0, Point(60, 60));
  EXPECT_EQ(clicks, 1) << "elsewhere it is the form's";

  probe::Send(h, probe::WmClose, 0, 0);
  EXPECT_EQ(closes, 1) << "the close box closes the form";
  EXPECT_TRUE(probe::IsWindow(h)) << "closing hides a form that is not the main one";
  EXPECT_FALSE(form.Visible());
}

// F11 in the main form toggles a borderless window over the whole monitor, and back to
// the frame and size it had; a key's auto-repeat does not toggle again.
TEST(Win32Forms, F11TogglesTheMainFormOverTheWholeMonitor) {
  TForm* main = nullptr;
  Application.CreateForm(main);
  const HWND h = main->Handle();
  main->SetClientSize(320, 200);
  main->Show();
  PumpFor(30);
  int mw = 0, mh = 0;
  probe::MonitorSize(h, mw, mh);
  int keys = 0;
  main->OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { ++keys; };
  constexpr std::uintptr_t F11 = 0x7A;

  probe::Send(h, probe::WmKeyDown, F11, 0);
  EXPECT_TRUE(main->FullScreen());
  EXPECT_FALSE(probe::HasCaption(h));
  EXPECT_EQ(main->ClientWidth(), mw);
  EXPECT_EQ(main->ClientHeight(), mh);
  probe::Send(h, probe::WmKeyDown, F11, probe::KeyRepeatBit);
  EXPECT_TRUE(main->FullScreen()) << "a held key's repeat does not switch back";

  probe::Send(h, probe::WmKeyDown, F11, 0);
  EXPECT_FALSE(main->FullScreen());
  EXPECT_TRUE(probe::HasCaption(h));
  EXPECT_EQ(main->ClientWidth(), 320);
  EXPECT_EQ(main->ClientHeight(), 200);
  EXPECT_EQ(keys, 3) << "the key still reaches the form";

  main->SetFullScreen(true);
  main->SetFullScreen(true);  // asking for the state it is in does nothing
  main->SetFullScreen(false);
  EXPECT_EQ(main->ClientWidth(), 320);
  Application.DestroyForms();
}

// The bitmap's words go to the window as a top-down 32-bit DIB: every pixel arrives as
// it is, a source offset picks the right rows and columns, and the copy is clipped.
TEST(Win32Output, BitBltShowsTheBitmapPixelForPixel) {
  TForm form;
  form.OnEraseBkgnd = [](TMessage& m) { m.Result = 1; };
  form.SetBorderStyle(TBorderStyle::bsNone);
  form.SetClientSize(64, 48);
  form.Show();
  PumpFor(30);
  TBitmap src;
  src.SetSize(80, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) src.ScanLine(y)[x] = Pattern(x, y);
  TBitmap black;
  black.SetSize(64, 48);
  black.Canvas().Brush.Color = clBlack;
  black.Canvas().FillRect({0, 0, 64, 48});

  struct Case {
    const char* what;
    int x, y, w, h, sx, sy;
  } cases[] = {
      {"whole client", 0, 0, 64, 48, 0, 0},
      {"offset into both", 4, 2, 30, 20, 7, 5},
      {"clipped at the client's edge", 50, 40, 30, 20, 0, 0},
      {"clipped at the source's edge", 0, 0, 40, 30, 60, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HDC dc = GetDC(form.Handle());
    ASSERT_NE(dc, 0u);
    EXPECT_TRUE(BitBlt(dc, 0, 0, 64, 48, black, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(dc, c.x, c.y, c.w, c.h, src, c.sx, c.sy, SRCCOPY));
    EXPECT_EQ(ReleaseDC(form.Handle(), dc), 1);
    const std::vector<std::uint32_t> shown = probe::ReadClient(form.Handle(), 64, 48);
    int wrong = 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        const int u = x - c.x + c.sx, v = y - c.y + c.sy;
        const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && u < 80 && v < 60;
        const std::uint32_t want = inside ? Pattern(u, v) : 0;
        if (shown[static_cast<std::size_t>(y) * 64 + x] != want && wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                        << shown[static_cast<std::size_t>(y) * 64 + x] << ", not " << want;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_EQ(GetDC(0), 0u) << "no window, no context";
}
// Keys pressed through the system's input queue, as a keyboard would, show in
// GetAsyncKeyState by their virtual-key codes, letters included. The test shows no window:
// the state read is the whole desktop's, and under wine a window that takes X's keyboard
// focus sets it to what X's own keyboard holds, which releases a key sent only through the
// queue (its own window's focus, arriving just after the first press, did so).
TEST(Win32Keys, KeysFromTheInputQueueShowWhileHeld) {
  // Keys the game never reads, so tests running beside this one see none of them held.
  for (const int vk : {0x78 /* F9 */, 0x24 /* Home */, int{'Q'}}) {
    SCOPED_TRACE(vk);
    EXPECT_EQ(GetAsyncKeyState(vk), 0);
    probe::InjectKey(vk, true);
    EXPECT_TRUE(PumpUntil([&] { return (GetAsyncKeyState(vk) & 0x8000) != 0; }, 1000));
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(vk)), 0x8000u) << "the top bit only";
    // Still held while the loop runs on: nothing but the key's release lets it go.
    PumpFor(50);
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(vk)), 0x8000u) << "held";
    probe::InjectKey(vk, false);
    EXPECT_TRUE(PumpUntil([&] { return GetAsyncKeyState(vk) == 0; }, 1000));
  }
}

// A key that goes down and up through the input queue before the program reads it still
// reads as down once the main window has handled its message: a tap shorter than a frame
// is not lost.
TEST(Win32Keys, ATapThroughTheInputQueueIsReadOnce) {
  struct Main : TForm {};
  Main* main = nullptr;
  Application.CreateForm(main);
  int heard = 0;
  main->OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { ++heard; };
  main->Show();
  const auto h = main->Handle();
  // Who has the keyboard, for a key that went astray.
  const auto where = [&] {
    const auto fg = probe::ForegroundWindow();
    return "foreground " + std::to_string(fg) + (fg == h ? " (ours)" : "") + " of process " +
           std::to_string(probe::WindowProcess(fg)) + " (we are " + std::to_string(probe::CurrentProcessId()) +
           "), focus " + std::to_string(probe::FocusWindow());
  };
  // Keys from the input queue go to the foreground window's focus: this one's, before any is sent.
  ASSERT_TRUE(PumpUntil([&] { return probe::ForegroundWindow() == h && probe::FocusWindow() == h; }, 5000))
      << where();
  // Keys the game never reads, so tests running beside this one see none of them held.
  int events = 0;
  for (const int vk : {0x78 /* F9 */, 0x24 /* Home */, int{'Q'}}) {
    SCOPED_TRACE(vk);
    const std::string before = where();
    probe::InjectKey(vk, true);
    probe::InjectKey(vk, false);
    ++events;
    ASSERT_TRUE(PumpUntil([&] { return heard >= events; }, 2000))
        << "at the press: " << before << "; now: " << where();
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(vk)), 0x8000u) << "the tap";
    EXPECT_TRUE(PumpUntil([&] { return GetAsyncKeyState(vk) == 0; }, 1000)) << "up again";
  }
  Application.DestroyForms();
}
