// SDL's keys as virtual-key codes, beyond the contract tests (tests/platform/test_keys.cpp,
// which run here too through the probe's keys: letters, digits, the game's keys, the
// left-hand modifiers, a key event naming no window, and the keyboard read without the
// seam): the keys and modifiers the probe never sends, and the dummy driver's focus.
#include <SDL.h>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/forms.h"
#include "platform/keyboard.h"
#include "tests/platform/sdl/push_key.h"

namespace {

class SdlKeys : public ::testing::Test {
 protected:
  void SetUp() override { Application.ProcessMessages(); }
};

// A key event as the form heard it.
struct Heard {
  int vk;
  TShiftState shift;
  bool operator==(const Heard&) const = default;
};
void PrintTo(const Heard& h, std::ostream* os) {
  *os << "{vk 0x" << std::hex << h.vk << std::dec << ", shift " << h.shift << "}";
}

}  // namespace

TEST_F(SdlKeys, KeypadAndRightHandKeysArriveAsVirtualKeyCodes) {
  struct Case {
    const char* name;
    SDL_Keycode sym;
    Uint16 mod;
    std::vector<Heard> heard;  // empty: the form hears nothing
  };
  const Case cases[] = {
      {"keypad enter", SDLK_KP_ENTER, KMOD_NONE, {{VK_RETURN, 0}}},
      {"keypad 5", SDLK_KP_5, KMOD_NONE, {{0x65, 0}}},
      {"space, right ctrl, alt", SDLK_SPACE, KMOD_RCTRL | KMOD_LALT, {{VK_SPACE, ssCtrl | ssAlt}}},
      {"right shift", SDLK_RSHIFT, KMOD_RSHIFT, {{VK_SHIFT, ssShift}}},
      {"a with right alt", SDLK_a, KMOD_RALT, {{'A', ssAlt}}},
      {"caps lock has no code", SDLK_CAPSLOCK, KMOD_NONE, {}},
  };
  TForm form;
  std::vector<Heard> heard;
  form.OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState s) { heard.push_back({key, s}); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    ASSERT_TRUE(PushKey(form.Handle(), c.sym, c.mod));
    Application.ProcessMessages();
    EXPECT_EQ(heard, c.heard);
  }
}

// Without the seam the focus is SDL's keyboard focus. The dummy driver never gives any
// window the focus, so none is focused, even a shown one.
TEST_F(SdlKeys, RealFocusOnTheDummyDriverIsNoWindow) {
  TForm form;
  form.Show();
  Application.ProcessMessages();
  EXPECT_EQ(GetFocus(), 0u);
}
