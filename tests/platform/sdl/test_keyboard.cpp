// SDL's keys as virtual-key codes, beyond the contract tests (tests/platform/test_keys.cpp):
// each key SDL reports and the code the form hears, a key event naming no window, and the
// dummy driver's keyboard and focus.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/forms.h"
#include "platform/keyboard.h"

namespace {

class SdlKeys : public ::testing::Test {
 protected:
  void SetUp() override { Application.ProcessMessages(); }
  void TearDown() override { platform_testing::SetKeyOverride(false); }
};

void PushKey(HWND window, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.windowID = static_cast<Uint32>(window);
  ev.key.state = SDL_PRESSED;
  ev.key.keysym.sym = sym;
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  ev.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

constexpr int kGameKeys[] = {VK_LEFT, VK_RIGHT, VK_UP,    VK_DOWN,   VK_SPACE, VK_SHIFT,
                             VK_RETURN, VK_ESCAPE, 'A', 'D', 'W', 'Y', 'Z'};

}  // namespace

TEST_F(SdlKeys, KeyEventsArriveAsVirtualKeyCodes) {
  struct Case {
    const char* name;
    SDL_Keycode sym;
    Uint16 mod;
    int vk;  // 0: the form hears nothing
    TShiftState shift;
  };
  const Case cases[] = {
      {"a", SDLK_a, KMOD_NONE, 'A', 0},
      {"z with shift", SDLK_z, KMOD_LSHIFT, 'Z', ssShift},
      {"y", SDLK_y, KMOD_NONE, 'Y', 0},
      {"digit", SDLK_7, KMOD_NONE, '7', 0},
      {"return", SDLK_RETURN, KMOD_NONE, VK_RETURN, 0},
      {"keypad enter", SDLK_KP_ENTER, KMOD_NONE, VK_RETURN, 0},
      {"escape", SDLK_ESCAPE, KMOD_NONE, VK_ESCAPE, 0},
      {"space with ctrl and alt", SDLK_SPACE, KMOD_RCTRL | KMOD_LALT, VK_SPACE, ssCtrl | ssAlt},
      {"left", SDLK_LEFT, KMOD_NONE, VK_LEFT, 0},
      {"up", SDLK_UP, KMOD_NONE, VK_UP, 0},
      {"right", SDLK_RIGHT, KMOD_NONE, VK_RIGHT, 0},
      {"down", SDLK_DOWN, KMOD_NONE, VK_DOWN, 0},
      {"right shift", SDLK_RSHIFT, KMOD_RSHIFT, VK_SHIFT, ssShift},
      {"F11", SDLK_F11, KMOD_NONE, 0x7A, 0},
      {"keypad 5", SDLK_KP_5, KMOD_NONE, 0x65, 0},
      {"caps lock has no code", SDLK_CAPSLOCK, KMOD_NONE, 0, 0},
  };
  TForm form;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> heard;
    TShiftState shift = 0xFFFF;
    form.OnKeyDown = [&](TObject* sender, std::uint16_t& key, TShiftState s) {
      EXPECT_EQ(sender, &form);
      heard.push_back(key);
      shift = s;
    };
    PushKey(form.Handle(), c.sym, c.mod);
    Application.ProcessMessages();
    if (c.vk == 0) {
      EXPECT_TRUE(heard.empty());
    } else {
      EXPECT_EQ(heard, std::vector<int>{c.vk});
      EXPECT_EQ(shift, c.shift);
    }
  }
}

TEST_F(SdlKeys, KeyEventsGoOnlyToTheWindowTheyName) {
  TForm a, b;
  int aKeys = 0, bKeys = 0;
  a.OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { ++aKeys; };
  b.OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { ++bKeys; };
  PushKey(b.Handle(), SDLK_RETURN);
  PushKey(0, SDLK_RETURN);  // no window has the focus
  Application.ProcessMessages();
  EXPECT_EQ(aKeys, 0);
  EXPECT_EQ(bKeys, 1);
}

// Without the seam the real keyboard is read. The dummy driver has no keyboard and never
// gives any window the focus, so nothing is down and no window is focused, even a shown one.
TEST_F(SdlKeys, RealKeyboardOnTheDummyDriverHasNothingDownAndNoFocus) {
  TForm form;
  form.Show();
  Application.ProcessMessages();
  EXPECT_EQ(GetFocus(), 0u);
  for (int vk : kGameKeys) {
    SCOPED_TRACE(vk);
    EXPECT_EQ(GetAsyncKeyState(vk), 0);
  }
  for (int vk : {-1, 0, 0xFF, 100000}) EXPECT_EQ(GetAsyncKeyState(vk), 0);
}
