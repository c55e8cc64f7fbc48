// The contract tests' probe for the SDL driver on its dummy video driver: events pushed
// into SDL's queue as the window system's would arrive, and real time.
#include <SDL.h>

#include "platform/keyboard.h"
#include "tests/platform/probe.h"
#include "tests/platform/sdl/push_key.h"

namespace contract {
namespace {

// The SDL key for a virtual-key code the contract tests press; SDLK_UNKNOWN for others.
SDL_Keycode KeyFor(int vk) {
  if (vk >= 'A' && vk <= 'Z') return SDLK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return SDLK_0 + (vk - '0');
  switch (vk) {
    case VK_RETURN: return SDLK_RETURN;
    case VK_SHIFT: return SDLK_LSHIFT;
    case 0x12: return SDLK_LALT;
    case VK_ESCAPE: return SDLK_ESCAPE;
    case VK_SPACE: return SDLK_SPACE;
    case VK_LEFT: return SDLK_LEFT;
    case VK_UP: return SDLK_UP;
    case VK_RIGHT: return SDLK_RIGHT;
    case VK_DOWN: return SDLK_DOWN;
    default: return vk >= 0x70 && vk <= 0x7B ? SDLK_F1 + (vk - 0x70) : SDLK_UNKNOWN;
  }
}

// SDL lets a program push events but not press keys: its key state changes only when a
// video driver reports a key. The probe writes the state array that such a report writes
// (the array SDL_GetKeyboardState hands out), so a held key reads as held.
void SetHeld(SDL_Scancode sc, bool held) {
  int count = 0;
  auto* state = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
  if (sc > SDL_SCANCODE_UNKNOWN && sc < count) state[sc] = held ? 1 : 0;
}

void PushWindowEvent(HWND window, Uint8 what) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = what;
  ev.window.windowID = static_cast<Uint32>(window);
  SDL_PushEvent(&ev);
}

class SdlProbe final : public Probe {
 public:
  void Click(HWND window, int x, int y) override {
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.windowID = static_cast<Uint32>(window);
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = SDL_PRESSED;
    ev.button.clicks = 1;
    ev.button.x = x;
    ev.button.y = y;
    SDL_PushEvent(&ev);
  }
  void Press(HWND window, int vk, std::uint32_t shift, bool repeat) override {
    const SDL_Keycode sym = KeyFor(vk);
    SetHeld(SDL_GetScancodeFromKey(sym), true);
    PushKey(window, sym,
            static_cast<Uint16>(((shift & 1) ? KMOD_LSHIFT : 0) | ((shift & 2) ? KMOD_LALT : 0) |
                                ((shift & 4) ? KMOD_LCTRL : 0)),
            repeat);
  }
  void Release(int vk) override { SetHeld(SDL_GetScancodeFromKey(KeyFor(vk)), false); }
  void Expose(HWND window) override { PushWindowEvent(window, SDL_WINDOWEVENT_EXPOSED); }
  void CloseRequest(HWND window) override { PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE); }
  void Quit() override {
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    SDL_PushEvent(&ev);
  }
  void Wait(int ms) override { SDL_Delay(static_cast<Uint32>(ms)); }
  void DisplaySize(HWND window, int& width, int& height) override {
    SDL_Rect r{};
    SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(SDL_GetWindowFromID(static_cast<Uint32>(window))), &r);
    width = r.w;
    height = r.h;
  }
  std::string NoFocus() override { return "SDL's dummy video driver gives no window the focus"; }
  // The dummy driver moves no focus; the driver counts a move as the window's focus event
  // is queued, and these are the events a switch away and back queues.
  std::string SwitchAwayAndBack(HWND window) override {
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    return {};
  }
};

}  // namespace

Probe& SystemProbe() {
  static SdlProbe probe;
  return probe;
}

}  // namespace contract
