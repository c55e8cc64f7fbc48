// What SDL's events become, beyond the contract tests (tests/platform/test_forms.cpp): the
// window events and buttons a form hears, and those it does not. Events are pushed into
// SDL's queue as the window system would send them.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/forms.h"

namespace {

void PushWindowEvent(HWND window, Uint8 event, int data1 = 0, int data2 = 0) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = event;
  ev.window.windowID = static_cast<Uint32>(window);
  ev.window.data1 = data1;
  ev.window.data2 = data2;
  // A failed ASSERT in a helper returns only from the helper: the test is marked as failed but
  // runs on.
  ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

void PushClick(HWND window, int x, int y, Uint8 button) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEBUTTONDOWN;
  ev.button.windowID = static_cast<Uint32>(window);
  ev.button.button = button;
  ev.button.state = SDL_PRESSED;
  ev.button.x = x;
  ev.button.y = y;
  ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

class SdlEvents : public ::testing::Test {
 protected:
  // SDL's queue is shared by the whole process, so events left by another test are handled here,
  // before this test's forms exist to count them.
  void SetUp() override { Application.ProcessMessages(); }
  void TearDown() override { Application.ProcessMessages(); }
};

}  // namespace

TEST_F(SdlEvents, WindowEventsReachTheirForm) {
  struct Case {
    const char* name;
    Uint8 event;
    int paints, resizes, closes;
  };
  // The numbers are the calls expected of each handler: a size change must give one resize and no
  // paint, and gaining focus none of the three.
  const Case cases[] = {
      {"exposed", SDL_WINDOWEVENT_EXPOSED, 1, 0, 0},
      {"size changed", SDL_WINDOWEVENT_SIZE_CHANGED, 0, 1, 0},
      {"close request", SDL_WINDOWEVENT_CLOSE, 0, 0, 1},
      {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both forms are new for each case, so no handler carries over; the second one gets no event
    // of its own and shows up delivery to the wrong window.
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

TEST_F(SdlEvents, OnlyTheLeftButtonClicks) {
  TForm form;
  form.SetClientSize(100, 100);
  int clicks = 0;
  form.OnClick = [&](TObject*) { ++clicks; };
  struct Case {
    const char* name;
    Uint8 button;
    int clicks;
  };
  const Case cases[] = {
      {"left", SDL_BUTTON_LEFT, 1},
      {"right", SDL_BUTTON_RIGHT, 0},
      {"middle", SDL_BUTTON_MIDDLE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The form and its counter outlive each case: without the reset, the left button's 1 would
    // still stand when the right button expects 0.
    clicks = 0;
    // The point lies inside the 100 by 100 client area and the form has no controls, so only the
    // button differs between cases.
    PushClick(form.Handle(), 50, 50, c.button);
    Application.ProcessMessages();
    EXPECT_EQ(clicks, c.clicks);
  }
}
