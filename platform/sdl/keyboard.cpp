// Keyboard state and focus over SDL2: virtual-key codes are translated to the scancodes
// that SDL tracks, letters and digits through the active layout.
#include "platform/keyboard.h"

#include <array>

#include "platform/sdl/sdl_internal.h"

namespace {

struct KeyOverride {
  bool on = false;
  std::array<bool, 256> down{};
  HWND focus = 0;
};
KeyOverride g_override;

// The physical keys behind a virtual-key code: at most two (left and right shift, Return
// and keypad Enter). Unused entries are SDL_SCANCODE_UNKNOWN.
struct ScancodePair {
  SDL_Scancode a = SDL_SCANCODE_UNKNOWN, b = SDL_SCANCODE_UNKNOWN;
};

ScancodePair ScancodesFor(int vk) {
  // Letters and digits follow the layout: 'Z' is whichever key types z.
  if (vk >= 'A' && vk <= 'Z') return {SDL_GetScancodeFromKey(SDLK_a + (vk - 'A'))};
  if (vk >= '0' && vk <= '9') return {SDL_GetScancodeFromKey(SDLK_0 + (vk - '0'))};
  if (vk >= 0x70 && vk <= 0x7B)
    return {static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (vk - 0x70))};
  switch (vk) {
    case 0x08: return {SDL_SCANCODE_BACKSPACE};
    case 0x09: return {SDL_SCANCODE_TAB};
    case VK_RETURN: return {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER};
    case VK_SHIFT: return {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT};
    case 0x11: return {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL};
    case 0x12: return {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT};
    case VK_ESCAPE: return {SDL_SCANCODE_ESCAPE};
    case VK_SPACE: return {SDL_SCANCODE_SPACE};
    case 0x21: return {SDL_SCANCODE_PAGEUP};
    case 0x22: return {SDL_SCANCODE_PAGEDOWN};
    case 0x23: return {SDL_SCANCODE_END};
    case 0x24: return {SDL_SCANCODE_HOME};
    case VK_LEFT: return {SDL_SCANCODE_LEFT};
    case VK_UP: return {SDL_SCANCODE_UP};
    case VK_RIGHT: return {SDL_SCANCODE_RIGHT};
    case VK_DOWN: return {SDL_SCANCODE_DOWN};
    case 0x2D: return {SDL_SCANCODE_INSERT};
    case 0x2E: return {SDL_SCANCODE_DELETE};
    default: return {};
  }
}

bool ScancodeDown(const Uint8* state, int count, SDL_Scancode sc) {
  return sc != SDL_SCANCODE_UNKNOWN && sc < count && state[sc] != 0;
}

}  // namespace

std::int16_t GetAsyncKeyState(int vk) {
  constexpr auto kDown = static_cast<std::int16_t>(0x8000);
  if (sdlplat::GamepadKeyDown(vk)) return kDown;  // pads hold keys, seam or not
  if (g_override.on) {
    return vk >= 0 && vk < static_cast<int>(g_override.down.size()) && g_override.down[vk] ? kDown
                                                                                            : 0;
  }
  const ScancodePair sc = ScancodesFor(vk);
  if (sc.a == SDL_SCANCODE_UNKNOWN) return 0;
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  if (!state) return 0;
  return ScancodeDown(state, count, sc.a) || ScancodeDown(state, count, sc.b) ? kDown : 0;
}

HWND GetFocus() {
  if (g_override.on) return g_override.focus;
  return sdlplat::HandleFromWindow(SDL_GetKeyboardFocus());
}

int sdlplat::VirtualKeyFromKeycode(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + (key - SDLK_F1);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + (key - SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 0x11;
    case SDLK_LALT:
    case SDLK_RALT: return 0x12;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_KP_0: return 0x60;
    default: return 0;
  }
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
