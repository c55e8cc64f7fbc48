// Key state and focus over the driver, with the tests' seam.
#include <array>

#include "platform/common/toolkit.h"
#include "platform/forms.h"
#include "platform/keyboard.h"

namespace {

struct KeyOverride {
  bool on = false;
  std::array<bool, 256> down{};
  HWND focus = 0;
};
KeyOverride g_override;
// Presses in the main window not yet read: a key that went down and up again between two
// polls still reads as down once.
std::array<bool, 256> g_pressed{};
// The main window, while it had the focus at WatchFocus's last look; else 0.
HWND g_mainFocused = 0;
// The Enter of an Alt+Enter and the Space of an Alt+Space, still down: the chord's (the
// fullscreen toggle, the window menu), not the game's.
std::array<bool, 256> g_chordHidden{};

bool InRange(int vk) { return vk >= 0 && vk < 256; }

constexpr int VkAlt = 0x12;

bool IsChordKey(int vk) { return vk == VK_RETURN || vk == VK_SPACE; }

bool KeyboardHolds(drv::Driver& d, int vk) {
  if (g_override.on) return InRange(vk) && g_override.down[static_cast<std::size_t>(vk)];
  if (vk <= 0 || vk > 0xFE) return false;
  const auto i = static_cast<std::size_t>(vk);
  const bool pressed = g_pressed[i];
  g_pressed[i] = false;
  const bool down = d.KeyIsDown(vk);
  if (!IsChordKey(vk)) return down || pressed;
  if (!down) {
    g_chordHidden[i] = false;  // released: the next press is the game's
    return pressed;
  }
  // A chord with Alt is the system's, also when the key state shows it before the loop has
  // handled the key's event (a frame polls right after the system's input is read).
  if (d.KeyIsDown(VkAlt)) g_chordHidden[i] = true;
  return !g_chordHidden[i];
}

}  // namespace

std::int16_t GetAsyncKeyState(int vk) {
  return KeyboardHolds(drv::Active(), vk) ? static_cast<std::int16_t>(0x8000) : 0;
}

HWND GetFocus() {
  if (g_override.on) return g_override.focus;
  return drv::Active().FocusWindow();
}

namespace platcommon {
void KeyWentDown(int vk, std::uint32_t shift, bool repeat, bool mainWindow) {
  if (!InRange(vk)) return;
  const auto i = static_cast<std::size_t>(vk);
  if (IsChordKey(vk)) {
    if ((shift & ssAlt) != 0) {
      g_chordHidden[i] = true;
      return;
    }
    g_chordHidden[i] = false;
  }
  if (mainWindow && !repeat) g_pressed[i] = true;
}
void ForgetPresses() { g_pressed.fill(false); }
void WatchFocus() {
  const TForm* main = Application.MainForm();
  const HWND window = main ? main->Handle() : 0;
  const HWND focused = window != 0 && drv::Active().FocusWindow() == window ? window : 0;
  if (focused != g_mainFocused) ForgetPresses();
  g_mainFocused = focused;
}
}  // namespace platcommon

namespace platform_testing {
void SetKeyOverride(bool on) {
  g_override.on = on;
  if (!on) {
    g_override.down.fill(false);
    g_override.focus = 0;
  }
}
void SetKeyDown(int vk, bool down) {
  if (InRange(vk)) g_override.down[static_cast<std::size_t>(vk)] = down;
}
void ClearKeys() { g_override.down.fill(false); }
void SetFocusWindow(HWND window) { g_override.focus = window; }
}  // namespace platform_testing
