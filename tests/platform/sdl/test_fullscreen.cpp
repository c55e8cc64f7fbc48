// Fullscreen on SDL's dummy video driver (one display of 1024 x 768; it keeps no frame
// flags, so the frame itself is checked end to end in X): the window covers the display
// and comes back to its old size and place, the pointer hides, and the message loop
// toggles the main form on F11 and Alt+Enter presses only.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/forms.h"

namespace {

class FullScreen : public ::testing::Test {
 protected:
  void SetUp() override { Application.ProcessMessages(); }
  void TearDown() override {
    Application.DestroyForms();
    Application.ProcessMessages();
  }
};

SDL_Window* WindowOf(const TForm& form) {
  return SDL_GetWindowFromID(static_cast<Uint32>(form.Handle()));
}

SDL_Rect DisplayOf(const TForm& form) {
  SDL_Rect r{};
  SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(WindowOf(form)), &r);
  return r;
}

bool PointerShown() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

void PushKey(HWND window, SDL_Keycode sym, Uint16 mod, Uint8 repeat = 0) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.windowID = static_cast<Uint32>(window);
  ev.key.state = SDL_PRESSED;
  ev.key.repeat = repeat;
  ev.key.keysym.sym = sym;
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  ev.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

}  // namespace

TEST_F(FullScreen, CoversTheDisplayAndComesBackToTheOldPlace) {
  TForm form;
  form.SetClientSize(640, 400);
  form.Show();
  SDL_SetWindowPosition(WindowOf(form), 30, 20);
  Application.ProcessMessages();
  int resizes = 0;
  form.OnResize = [&](TObject*) { ++resizes; };

  form.SetFullScreen(true);
  const SDL_Rect display = DisplayOf(form);
  ASSERT_GT(display.w, 640);
  EXPECT_TRUE(form.FullScreen());
  EXPECT_EQ(form.ClientWidth(), display.w);
  EXPECT_EQ(form.ClientHeight(), display.h);
  int x = -1, y = -1;
  SDL_GetWindowPosition(WindowOf(form), &x, &y);
  EXPECT_EQ(x, display.x);
  EXPECT_EQ(y, display.y);
  EXPECT_FALSE(PointerShown());
  Application.ProcessMessages();
  EXPECT_GE(resizes, 1);  // the game re-presents at the new size

  // A second "on" must not take the fullscreen rectangle as the place to go back to.
  form.SetFullScreen(true);
  form.SetFullScreen(false);
  EXPECT_FALSE(form.FullScreen());
  EXPECT_EQ(form.ClientWidth(), 640);
  EXPECT_EQ(form.ClientHeight(), 400);
  SDL_GetWindowPosition(WindowOf(form), &x, &y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 20);
  EXPECT_TRUE(PointerShown());
  form.SetFullScreen(false);  // already windowed: nothing moves
  EXPECT_EQ(form.ClientWidth(), 640);
}

TEST_F(FullScreen, AFormDestroyedWhileFullscreenGivesThePointerBack) {
  {
    TForm form;
    form.Show();
    form.SetFullScreen(true);
    EXPECT_FALSE(PointerShown());
  }
  EXPECT_TRUE(PointerShown());
}

TEST_F(FullScreen, LoopTogglesTheMainFormOnFreshPressesOnly) {
  struct Probe : TForm {};
  Probe* main = nullptr;
  Application.CreateForm(main);
  main->SetClientSize(640, 400);
  main->Show();
  TForm other;
  other.Show();
  int keys = 0;
  main->OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { ++keys; };
  Application.ProcessMessages();

  struct Case {
    const char* name;
    HWND window;
    SDL_Keycode sym;
    Uint16 mod;
    Uint8 repeat;
    bool toggles;
    bool reachesMain;  // the main form's key event sees it
  };
  const Case cases[] = {
      {"F11", main->Handle(), SDLK_F11, KMOD_NONE, 0, true, true},
      {"F11 auto-repeat", main->Handle(), SDLK_F11, KMOD_NONE, 1, false, true},
      {"F11 again", main->Handle(), SDLK_F11, KMOD_NONE, 0, true, true},
      // Alt+Enter is the toggle and nothing else: the game never sees its Enter.
      {"Alt+Enter", main->Handle(), SDLK_RETURN, KMOD_LALT, 0, true, false},
      {"Alt+Enter auto-repeat", main->Handle(), SDLK_RETURN, KMOD_LALT, 1, false, false},
      {"right Alt+keypad Enter", main->Handle(), SDLK_KP_ENTER, KMOD_RALT, 0, true, false},
      {"Enter alone", main->Handle(), SDLK_RETURN, KMOD_NONE, 0, false, true},
      {"Ctrl+Enter", main->Handle(), SDLK_RETURN, KMOD_LCTRL, 0, false, true},
      {"F10", main->Handle(), SDLK_F10, KMOD_NONE, 0, false, true},
      {"F11 in another window", other.Handle(), SDLK_F11, KMOD_NONE, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool before = main->FullScreen();
    const int keysBefore = keys;
    PushKey(c.window, c.sym, c.mod, c.repeat);
    Application.ProcessMessages();
    EXPECT_EQ(main->FullScreen(), c.toggles ? !before : before);
    EXPECT_FALSE(other.FullScreen());
    EXPECT_EQ(keys, keysBefore + (c.reachesMain ? 1 : 0));
  }
  EXPECT_FALSE(main->FullScreen());
  EXPECT_EQ(main->ClientWidth(), 640);
}
