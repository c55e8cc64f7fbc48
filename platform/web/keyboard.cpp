// Keyboard state and focus in a browser page: the state of each virtual-key code as the
// page's key events last left it, and the focus of the form on top while the page has the
// input focus and is visible.
#include "platform/keyboard.h"

#include <emscripten.h>

#include <array>

#include "platform/web/web_internal.h"

namespace {
EM_JS(int, kw_pad_held, (int vk), { return KalvernPage.padHeld(vk); });

// Only these keys can be held by a pad; the page is not asked about the others.
bool PadKey(int vk) {
  return vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_RETURN;
}

std::array<bool, 256> g_down{};
std::array<bool, 256> g_held{};  // down since before the top form last changed
bool g_pageFocused = false;

struct KeyOverride {
  bool on = false;
  std::array<bool, 256> down{};
  HWND focus = 0;
};
KeyOverride g_override;

bool InRange(int vk) { return vk >= 0 && vk < 256; }
}  // namespace

namespace webplat {
void SetKeyState(int vk, bool down, bool repeat) {
  if (!InRange(vk)) return;
  const auto i = static_cast<std::size_t>(vk);
  g_down[i] = down;
  if (!down || !repeat) g_held[i] = false;
}
void ClearKeyStates() {
  g_down.fill(false);
  g_held.fill(false);
}
void ForgetHeldKeys() { g_held = g_down; }
void SetPageFocused(bool focused) { g_pageFocused = focused; }
}  // namespace webplat

std::int16_t GetAsyncKeyState(int vk) {
  if (!InRange(vk)) return 0;
  const bool pad = PadKey(vk) && webplat::PageAvailable() && kw_pad_held(vk) != 0;
  const auto i = static_cast<std::size_t>(vk);
  const bool key = g_override.on ? g_override.down[i] : g_down[i] && !g_held[i];
  return key || pad ? static_cast<std::int16_t>(0x8000) : 0;
}

HWND GetFocus() {
  if (g_override.on) return g_override.focus;
  if (!g_pageFocused) return 0;
  const TForm* top = webplat::TopForm();
  return top ? top->Handle() : 0;
}

namespace platform_testing {
void SetKeyOverride(bool on) { g_override.on = on; }
void SetKeyDown(int vk, bool down) {
  if (InRange(vk)) g_override.down[static_cast<std::size_t>(vk)] = down;
}
void ClearKeys() { g_override.down.fill(false); }
void SetFocusWindow(HWND window) { g_override.focus = window; }
}  // namespace platform_testing
