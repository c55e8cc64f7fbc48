#pragma once
// The web driver's own declarations, shared by this folder's files only. The page runs one
// thread: browser callbacks (keys, clicks, a canvas changing size, the worklet's reports)
// run between the program's own steps; the ones meant for a window are queued here and
// handed out one at a time by PumpEvent, as a desktop's messages are. The browser half of
// every call is page.js (KalvernPage), reached through EM_JS.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/driver.h"

namespace webplat {

// True inside a browser page; false where there is no document (the tests under node),
// where windows have no canvas, nothing arrives from outside and no wait returns to the
// browser.
bool PageAvailable();

// The page's clock: milliseconds since the page started, monotonic, fractional.
double NowMs();

// ---- the event queue -----------------------------------------------------------------------

enum class EventKind : std::uint8_t { Key, Click, Resize, Paint, Close, Quit };
struct Event {
  EventKind kind = EventKind::Paint;
  drv::Window window = 0;
  int a = 0, b = 0;  // Key: code and modifiers; Click: x and y; Resize: width and height
                     // (Quit names no window)
  bool repeat = false;
  // The focus's moves when it was queued: a key's event queued before a switch away and
  // back is handed out after it, and reports the count it was made under (FocusMoves).
  std::uint64_t focusMoves = 0;
};
// Appends to the queue (a fixed ring: callbacks allocate nothing); false, dropping the
// event, when it is full. Wakes a loop waiting for an event.
bool PostEvent(const Event& ev);
// Drops every queued event for the window (it is going away).
void ForgetEvents(drv::Window w);

// ---- windows ---------------------------------------------------------------------------------

struct Win {
  drv::Window handle = 0;
  drv::WindowEvents* events = nullptr;
  int w = 640, h = 480;  // the client size: asked for, or the page's while it fills it
  bool shown = false;
  bool borderless = false;
  bool full = false;  // shown with a frame: in a page it fills the browser window
  bool paintPosted = false;
  std::uint64_t shownOrder = 0;  // later shows lie on top
  std::string caption;
  // What the window shows, as the RGBA bytes a canvas takes (one word per pixel, w x h);
  // presents convert into it and the page puts the changed rectangles from it.
  std::vector<std::uint32_t> shown_rgba;
};
Win* FindWindow(drv::Window w);
// The shown window on top of the others, or null.
Win* TopWindow();

// ---- keys ----------------------------------------------------------------------------------

void SetKeyState(int vk, bool down, bool repeat);
void ClearKeyStates();
// The window on top changes: keys down now were pressed for the window that had them, so
// the new one sees them only once pressed again. A desktop gets this from the focus
// moving; in a page the change is instant, and the key that closed the splash would
// otherwise reach the main window (Esc there ends the game).
void ForgetHeldKeys();

// ---- focus ---------------------------------------------------------------------------------

// The page's focus, blur or visibility event: whether it was a leaving (a blur, the page
// hidden) and whether the page has the input focus now. Every leaving is a move of the
// focus, and so is any change of the page's focus.
void PageFocusChanged(bool left, bool focused);
// The focus moved (to another window on top, or with the page's): FocusMoves counts it.
void FocusMoved();

// A finger went down (phase 0), moved (1) or lifted (2) on the window, at client (x, y).
// Fingers of a window that is hidden or closed, or of a page that lost the focus, are
// dropped.
void TouchEvent(drv::Window w, std::uint32_t id, int x, int y, int phase);
void ForgetTouches(drv::Window w);  // 0: every window's

// ---- sound -----------------------------------------------------------------------------------

// The far end of an audio device: what plays the bytes the driver pulls. In a page it is
// the AudioWorklet (page.js), which also holds any cover beyond the program's own queue; a
// test puts its own in its place.
class AudioTransport {
 public:
  virtual ~AudioTransport() = default;
  // Starts an output for the format; false means no audio for that device.
  virtual bool Open(drv::AudioDevice device, const drv::AudioFormat& format) = 0;
  // Copies bytes at data into the device's play queue, tagged with the generation. Each
  // such chunk is reported back once through BufferReported, in order.
  virtual void Post(drv::AudioDevice device, const void* data, std::uint32_t bytes,
                    std::uint32_t generation) = 0;
  // Drops what is queued; nothing dropped is reported.
  virtual void Reset(drv::AudioDevice device) = 0;
  virtual void Close(drv::AudioDevice device) = 0;
};
// Puts a transport in place of the page's for devices opened from now on (null: the
// page's again); returns the one it replaces. It must outlive those devices.
AudioTransport* SetAudioTransport(AudioTransport* transport);
// The transport's word that the device's oldest unreported chunk of that generation, of
// that many bytes, is played (or held in the transport's own cover). An older
// generation's (a chunk sent before a reset), or a closed device's, changes nothing.
void BufferReported(drv::AudioDevice device, std::uint32_t generation, std::uint32_t bytes);

// ---- the driver ------------------------------------------------------------------------------

// Each slot's contract is under its declaration in platform/driver.h; what the browser
// changes of it is said where the slot is defined.
class WebDriver final : public drv::Driver {
 public:
#include "platform/driver_slots.inl"
  void SleepTicks(std::int64_t ticks) override;
  bool FramesByWait() override;
  void WaitFrame() override;
  int ReadTouches(drv::Window w, TTouchPoint* points, int max) override;
};

}  // namespace webplat
