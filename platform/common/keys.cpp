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
// The driver's count of focus moves when g_pressed was last brought up to date.
std::uint64_t g_focusMoves = 0;
// The Enter of an Alt+Enter and the Space of an Alt+Space, still down: the chord's (the
// fullscreen toggle, the window menu), not the game's.
std::array<bool, 256> g_chordHidden{};

bool InRange(int vk) { return vk >= 0 && vk < 256; }

constexpr int VkAlt = 0x12;

bool IsChordKey(int vk) { return vk == VK_RETURN || vk == VK_SPACE; }

// A press left unread when the focus moves, or one that arrived while it was away, is not
// the game's once it returns. Asked at every press and every read rather than at each look
// of the message loop: a switch away and back between two looks leaves the focus where it
// was, but the driver's count has moved. A press reported late, after a switch that came
// after it, carries the older count: it is kept only until the next read, which sees the
// count move and forgets it.
void ForgetPressesIfFocusMoved(drv::Driver& d) {
  const std::uint64_t moves = d.FocusMoves();
  if (moves == g_focusMoves) return;
  g_focusMoves = moves;
  g_pressed.fill(false);
}

bool KeyboardHolds(drv::Driver& d, int vk) {
  if (g_override.on) return InRange(vk) && g_override.down[static_cast<std::size_t>(vk)];
  if (vk <= 0 || vk > 0xFE) return false;
  const auto i = static_cast<std::size_t>(vk);
  ForgetPressesIfFocusMoved(d);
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
  if (!mainWindow || repeat) return;
  // The presses from before a move of the focus go first; this one came after it.
  ForgetPressesIfFocusMoved(drv::Active());
  g_pressed[i] = true;
}
void ForgetPresses() { g_pressed.fill(false); }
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
