// Keyboard state and focus from user32. Windows resolves the letter keys through the
// active layout itself, so every virtual-key code goes to GetAsyncKeyState as it is.
#include "platform/keyboard.h"

#include <array>

#include "platform/win32/pad.h"
#include "platform/win32/win_api.h"

namespace {
struct KeyOverride {
  bool on = false;
  std::array<bool, 256> down{};
  HWND focus = 0;
};
KeyOverride g_override;
}  // namespace

std::int16_t GetAsyncKeyState(int vk) {
  constexpr auto kDown = static_cast<std::int16_t>(0x8000);
  if (w32::AnyPadHolds(vk)) return kDown;  // pads hold keys, seam or not
  if (g_override.on) {
    return vk >= 0 && vk < static_cast<int>(g_override.down.size()) && g_override.down[vk] ? kDown
                                                                                            : 0;
  }
  if (vk <= 0 || vk > 0xFE) return 0;
  return w32::AsyncKeyDown(vk) ? kDown : 0;
}

HWND GetFocus() {
  if (g_override.on) return g_override.focus;
  return w32::FocusWindow();
}

namespace platform_testing {
void SetKeyOverride(bool on) {
  g_override.on = on;
  if (!on) {
    g_override.down.fill(false);
    g_override.focus = 0;
  }
}
void SetKeyDown(int vk, bool down) {
  if (vk >= 0 && vk < static_cast<int>(g_override.down.size())) g_override.down[vk] = down;
}
void ClearKeys() { g_override.down.fill(false); }
void SetFocusWindow(HWND window) { g_override.focus = window; }
}  // namespace platform_testing
