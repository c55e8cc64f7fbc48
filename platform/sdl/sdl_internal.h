#pragma once
// Glue shared by the SDL2 backend files of the platform layer. Only this folder's files
// include this; game code sees the SDL-free headers of platform/.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/common/pacing.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/types.h"

namespace sdlplat {

// A window handle is the SDL window ID: fixed for the window's life, never 0, and never
// reused while the process runs, so a stale handle finds no window instead of a new one.
inline SDL_Window* WindowFromHandle(HWND h) {
  if (h == 0 || h > UINT32_MAX) return nullptr;
  return SDL_GetWindowFromID(static_cast<Uint32>(h));
}

inline HWND HandleFromWindow(SDL_Window* w) { return w ? SDL_GetWindowID(w) : 0; }

// The virtual-key code for a pressed key (letters and digits by the active layout, the
// letter keys of a layout without Latin letters by their place), or 0 for keys that have
// none. GetAsyncKeyState reads the same keys for the same codes.
int VirtualKeyFromKeysym(const SDL_Keysym& key);

// Game controllers: InitGamepads starts SDL's controller service (pads already plugged
// in then arrive as device-added events); HandleGamepadEvent opens a pad when it is
// added and closes it when it is removed; GamepadKeyDown tells whether any open pad
// holds the virtual key (d-pad or left stick: Left/Right; A or right trigger: Up, the
// fire key; B, X or left trigger: Down, the sweepcharge; Start: Enter).
void InitGamepads();
void HandleGamepadEvent(const SDL_Event& ev);
bool GamepadKeyDown(int vk);

// Live forms, so an event naming a window reaches its form, and a window whose form is
// gone gets nothing. Forms add and remove themselves.
void RegisterForm(TForm* form);
void UnregisterForm(TForm* form);
// The live form whose window has this SDL ID, or null.
TForm* FormForWindow(Uint32 id);

// The SDL event type that carries timer tokens (registered on first use; 0 or -1 when
// SDL has none left).
Uint32 TimerEventType();
// Delivers a timer event: the token names the timer start it came from, so an event
// queued before a stop, a restart or the timer's destruction matches nothing.
void DeliverTimer(std::uintptr_t token);

// Counts the nesting of Run and modal loops for the life of a scope.
struct LoopScope {
  LoopScope();
  ~LoopScope();
  LoopScope(const LoopScope&) = delete;
  LoopScope& operator=(const LoopScope&) = delete;
};

}  // namespace sdlplat

// The SDL side of a form, shared with the message loop.
struct TForm::Impl {
  SDL_Window* window = nullptr;
  Uint32 id = 0;
  // The last client size seen while not minimised; reported while minimised.
  int clientW = 0, clientH = 0;
  TColor color = 0xF0F0F0;  // the desktop's default face colour until a form sets its own
  TPosition position = TPosition::poDesigned;
  bool shownOnce = false;
  bool inModal = false;
  bool repaintPosted = false;
  // Fullscreen, and the windowed place and size to go back to.
  bool fullScreen = false;
  bool maximisedBefore = false;
  SDL_Rect windowed{};
  std::string caption;
  // Erase and control painting go here before reaching the window; made on first need.
  std::unique_ptr<TBitmap> surface;

  // The window surface as lent to one bitmap at a time (SizeBitmapForWindow).
  struct SurfaceLender final : TPixelLender {
    TBitmap* borrower = nullptr;
    void Returned(TBitmap& b) override {
      if (borrower == &b) borrower = nullptr;
    }
  } lender;
  // The window's content was lost (it was exposed): the next copy shows the whole surface.
  bool exposed = false;
  platcommon::PresentPacer pacer;

  // Takes the surface back from its borrower. SDL frees the surface when it rebuilds it
  // after a resize and when the window goes, so this comes first.
  void ReclaimSurface() {
    if (TBitmap* b = lender.borrower) {
      lender.borrower = nullptr;
      b->Reclaim();
    }
  }
  // Reclaims the surface when the window no longer has the size it was lent at: the
  // next SDL_GetWindowSurface would free it.
  void ReclaimStaleSurface() {
    if (!lender.borrower || !window) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w != lender.borrower->Width() || h != lender.borrower->Height()) ReclaimSurface();
  }

  void RefreshSize() {
    if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) return;
    SDL_GetWindowSize(window, &clientW, &clientH);
  }
  void Centre() {
    if (window) SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  void PostRepaint() {
    if (repaintPosted || !window) return;
    repaintPosted = true;
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_EXPOSED;
    ev.window.windowID = id;
    SDL_PushEvent(&ev);
  }
};

