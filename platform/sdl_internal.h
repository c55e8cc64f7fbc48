#pragma once
// Glue shared by the SDL2 backend files of the platform layer. Only platform .cpp files
// include this; game code sees the SDL-free headers beside it.
#include <SDL.h>

#include <cstdint>

#include "platform/types.h"

namespace sdlplat {

// A window handle is the SDL window ID: fixed for the window's life, never 0, and never
// reused while the process runs, so a stale handle finds no window instead of a new one.
inline SDL_Window* WindowFromHandle(HWND h) {
  if (h == 0 || h > UINT32_MAX) return nullptr;
  return SDL_GetWindowFromID(static_cast<Uint32>(h));
}

inline HWND HandleFromWindow(SDL_Window* w) { return w ? SDL_GetWindowID(w) : 0; }

// The virtual-key code for a pressed key (letters and digits by the active layout), or 0
// for keys that have none.
int VirtualKeyFromKeycode(SDL_Keycode key);

}  // namespace sdlplat
