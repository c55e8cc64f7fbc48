#pragma once
// The SDL2 driver: one class, its slots spread over the sdl_*.cpp files by concern
// (system and event pump, windows, input, sound, text and pictures). Each slot's contract
// is in platform/driver.h; only this folder includes SDL.
#include <SDL.h>

#include "platform/driver.h"

namespace sdldrv {

class SdlDriver final : public drv::Driver {
 public:
#include "platform/driver_slots.inl"
  bool FramesByWait() override { return false; }
  void WaitFrame() override {}
  // SDL's key state and focus change only when its events are pumped.
  void PumpInput() override { SDL_PumpEvents(); }
};

// Between the files: window events go to their window's listener (sdl_window.cpp); the
// window watch starts with the video (sdl_window.cpp), and so does the focus watch that
// counts the focus's moves (sdl_input.cpp); pads come and go with their events
// (sdl_input.cpp).
void DispatchWindowEvent(const SDL_Event& ev);
void WatchWindows();
void WatchFocus();
// While one lives, FocusMoves gives the count as it was when the key's event was queued.
class ReportingKey {
 public:
  explicit ReportingKey(const SDL_KeyboardEvent& key);
  ~ReportingKey();
  ReportingKey(const ReportingKey&) = delete;
  ReportingKey& operator=(const ReportingKey&) = delete;
};
void StartPads();
void HandlePadEvent(const SDL_Event& ev);
// The virtual-key code a pressed key reports (letters and digits by the active layout,
// the letter keys of a layout without Latin letters by their place); 0 for keys without.
int VirtualKeyFromKeysym(const SDL_Keysym& key);

}  // namespace sdldrv
