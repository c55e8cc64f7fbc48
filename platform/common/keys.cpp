// Key state and focus over the driver, with the tests' seam.
#include <array>

#include "platform/common/core.h"
#include "platform/keyboard.h"

namespace {

struct KeyOverride {
  bool on = false;
  std::array<bool, 256> down{};
  HWND focus = 0;
};
KeyOverride g_override;
// The Enter of an Alt+Enter, still down: the fullscreen toggle's, not the game's.
bool g_enterHidden = false;

bool InRange(int vk) { return vk >= 0 && vk < 256; }

constexpr int VkAlt = 0x12;

bool KeyboardHolds(drv::Driver& d, int vk) {
  if (g_override.on) return InRange(vk) && g_override.down[static_cast<std::size_t>(vk)];
  if (vk <= 0 || vk > 0xFE) return false;
  if (vk != VK_RETURN) return d.KeyIsDown(vk);
  if (!d.KeyIsDown(VK_RETURN)) {
    g_enterHidden = false;  // released: the next press is the game's
    return false;
  }
  // Enter with Alt down is the chord's, also when the key state shows it before the loop
  // has handled the key's event (a frame polls right after the system's input is read).
  if (d.KeyIsDown(VkAlt)) g_enterHidden = true;
  return !g_enterHidden;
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
void HideEnterUntilReleased() { g_enterHidden = true; }
void EnterPressedPlainly() { g_enterHidden = false; }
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
