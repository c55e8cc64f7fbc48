// The splash window on SDL: real events pushed into the queue end its modal loop, and
// ShowSplash leaves no window behind.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/forms.h"
#include "splash/uSplash.h"
#include "tests/support/splash.h"

namespace {
using Access = TSplashFormAccess;

// Ends a modal loop that nothing else ends: posts the quit event after a while, which
// makes ShowModal return mrCancel (never mrOk).
class Watchdog {
 public:
  explicit Watchdog(Uint32 ms) : id_(SDL_AddTimer(ms, Fire, nullptr)) {}
  ~Watchdog() { SDL_RemoveTimer(id_); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  static Uint32 Fire(Uint32, void*) {
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    SDL_PushEvent(&ev);
    return 0;
  }
  SDL_TimerID id_;
};

struct PushedCase {
  const char* name;
  std::function<SDL_Event(Uint32 window)> event;
};

SDL_Event Click(Uint32 window, int x, int y) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEBUTTONDOWN;
  ev.button.windowID = window;
  ev.button.button = SDL_BUTTON_LEFT;
  ev.button.state = SDL_PRESSED;
  ev.button.clicks = 1;
  ev.button.x = x;
  ev.button.y = y;
  return ev;
}

SDL_Event KeyPress(Uint32 window, SDL_Keycode sym) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.windowID = window;
  ev.key.state = SDL_PRESSED;
  ev.key.keysym.sym = sym;
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  return ev;
}

TEST(SplashClose, RealEventsEndTheModalLoopWithOk) {
  NoResources hidden;
  const PushedCase cases[] = {
      {"click on the picture", [](Uint32 w) { return Click(w, 200, 150); }},
      {"click on the label", [](Uint32 w) { return Click(w, 480, 500); }},
      {"Enter", [](Uint32 w) { return KeyPress(w, SDLK_RETURN); }},
      {"Esc", [](Uint32 w) { return KeyPress(w, SDLK_ESCAPE); }},
      {"Space", [](Uint32 w) { return KeyPress(w, SDLK_SPACE); }},
      {"window close", [](Uint32 w) {
         SDL_Event ev{};
         ev.type = SDL_WINDOWEVENT;
         ev.window.event = SDL_WINDOWEVENT_CLOSE;
         ev.window.windowID = w;
         return ev;
       }},
  };
  for (const PushedCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 0);
    SDL_Event ev = c.event(static_cast<Uint32>(splash->Handle()));
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
    Watchdog watchdog(3000);
    EXPECT_EQ(splash->ShowModal(), mrOk);
    // Esc ends the splash only; the application goes on.
    EXPECT_FALSE(Application.Terminated());
    EXPECT_FALSE(Access::Timer(*splash).Enabled());
    if (Application.Terminated()) break;  // a watchdog fired; later cases would not run
  }
}

TEST(SplashClose, ShowSplashReturnsAfterTheTimerAndFreesTheWindow) {
  NoResources hidden;
  Watchdog watchdog(5000);
  ShowSplash("KALVERN", "0.5.5", 30);
  EXPECT_FALSE(Application.Terminated());
  // No window of the splash is left: the only windows ever made in this process were
  // the splash's.
  for (Uint32 id = 1; id < 64; ++id) EXPECT_EQ(SDL_GetWindowFromID(id), nullptr) << id;
}

}  // namespace
