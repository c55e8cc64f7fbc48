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

// The keys whose place does not depend on the layout, the one table both ways: the
// physical keys (SDL scancodes) to look at for a virtual-key code, and the code a pressed
// key reports. Each row is a run of consecutive codes on consecutive scancodes; a code
// may have two rows (both Shifts, Return and keypad Enter).
struct FixedKeys {
  int vk;
  SDL_Scancode first;
  int count = 1;
};
constexpr FixedKeys FixedKeyTable[] = {
    {0x08, SDL_SCANCODE_BACKSPACE},  {0x09, SDL_SCANCODE_TAB},
    {VK_RETURN, SDL_SCANCODE_RETURN}, {VK_RETURN, SDL_SCANCODE_KP_ENTER},
    {VK_SHIFT, SDL_SCANCODE_LSHIFT}, {VK_SHIFT, SDL_SCANCODE_RSHIFT},
    {0x11, SDL_SCANCODE_LCTRL},      {0x11, SDL_SCANCODE_RCTRL},
    {0x12, SDL_SCANCODE_LALT},       {0x12, SDL_SCANCODE_RALT},
    {VK_ESCAPE, SDL_SCANCODE_ESCAPE}, {VK_SPACE, SDL_SCANCODE_SPACE},
    {0x21, SDL_SCANCODE_PAGEUP},     {0x22, SDL_SCANCODE_PAGEDOWN},
    {0x23, SDL_SCANCODE_END},        {0x24, SDL_SCANCODE_HOME},
    {VK_LEFT, SDL_SCANCODE_LEFT},    {VK_UP, SDL_SCANCODE_UP},
    {VK_RIGHT, SDL_SCANCODE_RIGHT},  {VK_DOWN, SDL_SCANCODE_DOWN},
    {0x2D, SDL_SCANCODE_INSERT},     {0x2E, SDL_SCANCODE_DELETE},
    {0x60, SDL_SCANCODE_KP_0},       {0x61, SDL_SCANCODE_KP_1, 9},  // keypad digits
    {0x70, SDL_SCANCODE_F1, 12},
};

bool IsLetterKey(SDL_Keycode k) { return k >= SDLK_a && k <= SDLK_z; }

// The key for letter i (0 for A): the one that types it on the active layout. A layout
// without Latin letters (Cyrillic, Greek, Hebrew) has none, and the key at the letter's
// place on a US keyboard stands in, so the same physical keys play; a key that types a
// letter of its own keeps to that letter.
SDL_Scancode LetterKey(int i) {
  const SDL_Scancode typed = SDL_GetScancodeFromKey(SDLK_a + i);
  if (typed != SDL_SCANCODE_UNKNOWN) return typed;
  const auto place = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
  return IsLetterKey(SDL_GetKeyFromScancode(place)) ? SDL_SCANCODE_UNKNOWN : place;
}

// The physical keys behind a virtual-key code: at most two. Unused entries are
// SDL_SCANCODE_UNKNOWN.
struct ScancodePair {
  SDL_Scancode a = SDL_SCANCODE_UNKNOWN, b = SDL_SCANCODE_UNKNOWN;
};

ScancodePair ScancodesFor(int vk) {
  if (vk >= 'A' && vk <= 'Z') return {LetterKey(vk - 'A')};
  // The digit row types digits on every layout, as SDL keeps it.
  if (vk >= '0' && vk <= '9') return {SDL_GetScancodeFromKey(SDLK_0 + (vk - '0'))};
  ScancodePair found;
  for (const FixedKeys& k : FixedKeyTable) {
    if (vk < k.vk || vk >= k.vk + k.count) continue;
    const auto sc = static_cast<SDL_Scancode>(k.first + (vk - k.vk));
    (found.a == SDL_SCANCODE_UNKNOWN ? found.a : found.b) = sc;
  }
  return found;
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

int sdlplat::VirtualKeyFromKeysym(const SDL_Keysym& key) {
  if (IsLetterKey(key.sym)) return 'A' + (key.sym - SDLK_a);
  if (key.sym >= SDLK_0 && key.sym <= SDLK_9) return '0' + (key.sym - SDLK_0);
  // A letter key of a layout without Latin letters reports the letter it stands in for.
  if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z) {
    const int i = key.scancode - SDL_SCANCODE_A;
    return LetterKey(i) == key.scancode ? 'A' + i : 0;
  }
  for (const FixedKeys& k : FixedKeyTable) {
    if (key.scancode >= k.first && key.scancode < k.first + k.count) return k.vk + (key.scancode - k.first);
  }
  return 0;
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
