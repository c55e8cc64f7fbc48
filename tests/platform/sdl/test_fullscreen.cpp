// Fullscreen on SDL's dummy video driver (one display of 1024 x 768; it keeps no frame
// flags, so the frame itself is checked end to end in X), beyond the contract tests
// (tests/platform/test_forms.cpp, which run here too): the window's place, the pointer,
// and the keys of the Alt+Enter chord that the probe never sends.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/forms.h"
#include "tests/platform/sdl/push_key.h"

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

}  // namespace

// The size is the contract's (Forms.FullScreenCoversTheDisplayAndComesBackToTheOldSize
// runs here too); the place and the pointer are SDL's.
TEST_F(FullScreen, TakesTheDisplaysCornerAndComesBackToTheOldPlace) {
  TForm form;
  form.SetClientSize(640, 400);
  form.Show();
  SDL_SetWindowPosition(WindowOf(form), 30, 20);
  Application.ProcessMessages();

  form.SetFullScreen(true);
  const SDL_Rect display = DisplayOf(form);
  int x = -1, y = -1;
  SDL_GetWindowPosition(WindowOf(form), &x, &y);
  EXPECT_EQ(x, display.x);
  EXPECT_EQ(y, display.y);
  EXPECT_FALSE(PointerShown());

  // A second "on" must not take the fullscreen place as the one to go back to.
  form.SetFullScreen(true);
  form.SetFullScreen(false);
  SDL_GetWindowPosition(WindowOf(form), &x, &y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 20);
  EXPECT_TRUE(PointerShown());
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

// Forms.TheLoopTogglesTheMainFormOnFreshPressesOnly runs here too, with the probe's
// left-hand Alt and the main Enter: the chord made with the right Alt and the keypad's
// Enter toggles as well, and its Enter is not the game's either.
TEST_F(FullScreen, RightAltWithTheKeypadsEnterIsTheChordToo) {
  struct Main : TForm {};
  Main* main = nullptr;
  Application.CreateForm(main);
  main->Show();
  int keys = 0;
  main->OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { ++keys; };
  Application.ProcessMessages();
  ASSERT_TRUE(PushKey(main->Handle(), SDLK_KP_ENTER, KMOD_RALT));
  Application.ProcessMessages();
  EXPECT_TRUE(main->FullScreen());
  EXPECT_EQ(keys, 0);
}
