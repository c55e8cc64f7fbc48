#pragma once
// Glue shared by the web backend files of the platform layer. Only this folder's files
// include this; game code sees the browser-free headers of platform/.
//
// The page runs one thread. Browser events (keys, clicks, a canvas changing size) come in
// through callbacks between the program's own steps and are queued here; the message loop
// takes them off one at a time, as it would take a desktop's messages.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/types.h"

namespace webplat {

// True inside a browser page; false where there is no document (the unit tests under
// node), where forms have no canvas and the loop never waits for the browser.
bool PageAvailable();

// The page's clock: milliseconds since the page started, monotonic, fractional.
double NowMs();

enum class TEventKind : std::uint8_t { Key, Click, Resize, Paint, Close };
struct TEvent {
  TEventKind Kind = TEventKind::Paint;
  HWND Form = 0;
  int A = 0, B = 0;  // Key: virtual-key code and shift state; Click: client x and y
};
// Appends to the queue; false (and the event is dropped) when it is full.
bool PostEvent(const TEvent& ev);
// Takes the oldest event off the queue; false when it is empty.
bool TakeEvent(TEvent& ev);
// Drops every queued event that names the form (it is going away).
void ForgetEvents(HWND form);

// Waits for the browser: for the next event posted from the page or timeoutMs (< 0: no
// limit), or for the next animation frame. Only the message loop calls these, directly,
// so that the chain of calls a wait unwinds through is known to the build (see
// backend.cmake); in the page they return to the browser meanwhile.
void WaitForEvent(double timeoutMs);
void WaitForFrame();

// Live forms, so an event naming a window reaches its form, and a window whose form is
// gone gets nothing. Forms add and remove themselves.
void RegisterForm(TForm* form);
void UnregisterForm(TForm* form);
TForm* FormForWindow(HWND handle);
// The form on top of the others among those shown, or null.
TForm* TopForm();

// Timers: the one whose time has come earliest gets its event delivered; true when one
// was. NextTimerDue gives the page clock time of the next, or a negative value for none.
bool DeliverDueTimer();
double NextTimerDue();

// Keyboard: the state GetAsyncKeyState reports, and whether the page has the focus (it
// has the input focus and is visible). A repeat is the browser's auto-repeat of a key
// already down.
void SetKeyState(int vk, bool down, bool repeat);
void ClearKeyStates();
// The form on top changes (a form shown or hidden): keys down now were pressed for the
// form that had the keys, so the new one sees them only once they are pressed again. A
// desktop gets this from the focus moving to the new window; in a page the change is
// instant, and the key that closed the splash would otherwise reach the main window
// (Esc there ends the game).
void ForgetHeldKeys();
void SetPageFocused(bool focused);

// Counts the nesting of Run and modal loops for the life of a scope.
struct LoopScope {
  LoopScope();
  ~LoopScope();
  LoopScope(const LoopScope&) = delete;
  LoopScope& operator=(const LoopScope&) = delete;
};

}  // namespace webplat

// The page side of a form, shared with the message loop.
struct TForm::Impl {
  HWND handle = 0;
  // The client size: what SetClientSize asked for, or the canvas's while it fills the
  // window.
  int clientW = 640, clientH = 480;
  bool fullWindow = false;  // the main form, once shown, is the whole browser window
  TColor color = 0xF0F0F0;  // the desktop's default face colour until a form sets its own
  bool doubleBuffered = false;
  TPosition position = TPosition::poDesigned;
  bool visible = false;
  bool keyPreview = false;
  bool inModal = false;
  bool repaintPosted = false;
  std::uint64_t shownOrder = 0;  // later shows lie on top
  std::string caption;
  // Erase and control painting go here before reaching the canvas; made on first need.
  std::unique_ptr<TBitmap> surface;

  void PostRepaint() {
    if (repaintPosted) return;
    if (webplat::PostEvent({webplat::TEventKind::Paint, handle, 0, 0})) repaintPosted = true;
  }
};
