#pragma once
// A key press as SDL's video driver would report it, pushed into SDL's queue for the
// window (0: none). SDL's key state is left alone.
#include <SDL.h>

#include "platform/types.h"

inline bool PushKey(HWND window, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.windowID = static_cast<Uint32>(window);
  ev.key.state = SDL_PRESSED;
  ev.key.repeat = repeat ? 1 : 0;
  ev.key.keysym.sym = sym;
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  ev.key.keysym.mod = mod;
  return SDL_PushEvent(&ev) == 1;
}
