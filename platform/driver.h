#pragma once
// The driver: everything a backend writes. The toolkit in platform/common (forms, the
// message loop, timers, labels, key state, window output, wave-out) is written once over
// these calls; a port to a new system implements this header and nothing else (pictures
// decode without a driver: platform/png). Grouped as a classic game's drivers are: system,
// video, event pump, input, sound and text.
//
// Standard types only, and the plain value types of platform/gamepad.h, platform/rect.h
// and platform/touch.h (which include nothing): a backend's own system headers never meet
// the other platform headers in one translation unit. Handles travel as integers; 0 is
// never a valid one, and a handle is not given out again while the process runs, so a
// stale one finds nothing.
// Unless a function says otherwise it is called on the main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gamepad.h"
#include "platform/rect.h"
#include "platform/touch.h"

namespace drv {

// ---- video ---------------------------------------------------------------------------------

using Window = std::uintptr_t;

// What a window reports to the form that owns it. The driver calls these on the main
// thread, from inside PumpEvent (never from inside another driver call, except where the
// call's comment says so).
class WindowEvents {
 public:
  // The window's content was lost (exposed, or asked for by Invalidate): repaint it whole.
  virtual void Paint() = 0;
  // The client size is now w x h (not reported for minimising).
  virtual void Resized(int w, int h) = 0;
  // The close box, Alt+F4, the system menu's Close, or the page being left.
  virtual void CloseRequested() = 0;
  // A key went down in this window: its virtual-key code (letters by the active layout,
  // 0x41..0x5A; 0 never sent), the modifiers (1 Shift, 2 Alt, 4 Ctrl), and whether it is
  // the system's auto-repeat of a key already down.
  virtual void KeyDown(int vk, std::uint32_t shift, bool repeat) = 0;
  // The left button went down at a client position.
  virtual void Click(int x, int y) = 0;
  // The memory that LendPixels gave is about to become invalid (the size changes, the
  // window goes). The form must stop using it before returning. May be called from inside
  // SetClientSize, SetFullScreen, CloseWindow and PumpInput as well as from PumpEvent.
  virtual void PixelsRevoked() = 0;

 protected:
  ~WindowEvents() = default;
};

// ---- event pump ----------------------------------------------------------------------------

// What the system says to the application as a whole.
class SystemEvents {
 public:
  // The session ends, an interrupt or SIGTERM arrived, or the last window was closed by
  // the system: the application should terminate.
  virtual void QuitRequested() = 0;
  // The system runs a loop of its own inside PumpEvent (on Windows while the window menu is
  // open or a window is moved or sized), so the message loop cannot make its passes: make
  // one idle pass now (due timers, then the idle event) without pumping. Called on the main
  // thread about every 10 ms while such a loop runs; a driver whose pump always returns
  // never calls it.
  virtual void IdleInModalLoop() {}

 protected:
  ~SystemEvents() = default;
};

// ---- sound ---------------------------------------------------------------------------------

using AudioDevice = std::uintptr_t;

struct AudioFormat {
  std::uint32_t sampleRate;
  std::uint16_t channels;       // 1 or 2
  std::uint16_t bitsPerSample;  // 8 or 16
};

// Where an audio output takes its bytes: the toolkit's one queue of sound buffers. The
// driver keeps no copy of what was written there; it pulls the next bytes when its device
// wants them and says how many of those have played. Both calls come from the device's own
// thread (in a browser, from the main thread between the program's steps), one at a time,
// and never once CloseAudio has returned.
class AudioSource {
 public:
  // Copies the next bytes of the stream, at most `bytes` of them, to out and returns how
  // many: fewer, down to 0, when less is queued (the device plays silence meanwhile and
  // pulls again when it wants more, or once AudioQueued says there is some). 0 while a
  // reset is under way.
  virtual std::uint32_t Pull(void* out, std::uint32_t bytes) = 0;
  // `bytes` more of the bytes pulled, oldest first, have been played in full, or copied
  // into cover that the driver holds ahead of the device (a browser's, whose main thread
  // may run too late to refill in time). Every buffer whose last byte is among them, and
  // every empty one a pull has passed, is handed back from inside this call, so a Pull is
  // followed by a Played (0 when nothing more has played) before the device waits again.
  // The driver holds no lock of its own meanwhile: what is handed back may be written
  // again at once.
  virtual void Played(std::uint32_t bytes) = 0;

 protected:
  ~AudioSource() = default;
};

// ---- text ----------------------------------------------------------------------------------

struct TextStyle {
  std::string_view face;  // a family name; the system picks the nearest installed face
  int points;             // at 96 dpi (15 points make 20 pixels)
  bool bold, italic;
};

// ---- the driver ----------------------------------------------------------------------------

// Exactly one driver is active for the life of the process: the backend's own
// (SystemDriver), or the null driver (NullDriver: no window system and no device, time and
// sound stepped by its user) for the game's tests and for running a recorded game without
// a window. Each slot's contract sits above it.
class Driver {
 public:
  virtual ~Driver() = default;

  // ---- system --------------------------------------------------------------------------------

  // Starts the display and event services. False when no window can be shown (no display),
  // with a short reason in error; the toolkit then prints one line and ends with status 1.
  // Called once, by TApplication::Initialize, before any other video or input call.
  virtual bool StartUp(std::string& error) = 0;
  // A monotonic clock: its reading in ticks and its ticks per second (constant).
  // Any thread may call these.
  virtual std::int64_t ClockTicks() = 0;
  virtual std::int64_t ClockRate() = 0;
  // Gives up the processor for at least ms milliseconds. In a browser, whose one thread
  // cannot block, it returns at once. Any thread.
  virtual void SleepMs(std::uint32_t ms) = 0;
  // Gives up the processor for at least that many ticks of the clock above, as finely as
  // the system can: the frame wait's sleep, which should end well within a millisecond of
  // its time. Main thread; never in a browser. The default sleeps through the standard
  // library; a driver whose clock is not the system's (a stepped one) gives its own.
  virtual void SleepTicks(std::int64_t ticks);
  // The running executable's full path, UTF-8 (in a browser, the page's script).
  virtual std::string ExecutablePath() = 0;
  // The named resource that the build embedded in the executable; false when there is none.
  // The bytes live as long as the process. (platform/common/embedded_table.h reads the
  // table that cmake/EmbedResources.cmake builds, for a system without resources.)
  // ExecutablePath, FindEmbedded and RenderText need no StartUp: the null driver lends
  // them from the backend's driver, which may never have been started.
  virtual bool FindEmbedded(std::string_view name, const unsigned char*& data, std::size_t& size) = 0;

  // ---- video ---------------------------------------------------------------------------------

  // A hidden top-level window with a caption bar and a sizeable border, 640 x 480 client
  // pixels (physical pixels: no scaling for high-dpi), reporting to events until closed;
  // 0 when the system refused one.
  virtual Window OpenWindow(WindowEvents* events) = 0;
  // Destroys the window; no event for it follows. Revokes lent pixels first.
  virtual void CloseWindow(Window w) = 0;
  // Showing also raises the window and gives it the focus.
  virtual void ShowWindow(Window w, bool shown) = 0;
  virtual bool WindowVisible(Window w) = 0;
  // Client size in pixels; while minimised, the size it will have when restored.
  // False for a window that no longer exists.
  virtual bool ClientSize(Window w, int& width, int& height) = 0;
  // Resizes the window so that its client area is width x height, keeping its place.
  virtual void SetClientSize(Window w, int width, int height) = 0;
  // Centres the window on the work area of its display.
  virtual void Centre(Window w) = 0;
  virtual void SetCaption(Window w, std::string_view utf8) = 0;
  // Borderless: no caption, no frame, not sizeable. Topmost: stays above other windows.
  virtual void SetStyle(Window w, bool borderless, bool topmost) = 0;
  // The window's icon: w x h RGBA pixels (bytes R, G, B, A in memory order). Copied at once.
  virtual void SetIcon(Window w, const std::uint32_t* rgba, int width, int height) = 0;
  // Borderless fullscreen over the window's display, pointer hidden; off restores the
  // frame, size, place and maximised state from before. In a browser it may only be asked
  // from inside an input event, and the browser switches a moment later. Asking for the
  // present state does nothing.
  virtual void SetFullScreen(Window w, bool on) = 0;
  virtual bool IsFullScreen(Window w) = 0;
  // Asks for a Paint event for the window once the pending events have been handled;
  // several asks before it arrives make one event.
  virtual void Invalidate(Window w) = 0;
  // The window's own memory for a client area of width x height in 0x00RRGGBB words, rows
  // without padding, usable without locking: a picture drawn there is what Present shows.
  // Null when the window has none of that size and layout (the client has another size,
  // the display's format differs, the system has no such memory). Valid until
  // PixelsRevoked.
  virtual std::uint32_t* LendPixels(Window w, int width, int height) = 0;
  // Copies the rectangles of src (srcWidth x srcHeight words, 0x00RRGGBB, rows without
  // padding; already clipped by the toolkit to both src and the client area) into the
  // window and shows them in one update. When src is the lent memory only the showing is
  // done. With no rectangles nothing is shown. False when the window cannot show anything
  // now.
  virtual bool Present(Window w, const std::uint32_t* src, int srcWidth, int srcHeight,
                       const TRect* rects, int count) = 0;
  // The display's refresh rate for the window in Hz; 0 when the system does not say.
  virtual int RefreshHz(Window w) = 0;
  // The pixel the window shows at (x, y) of its client area, 0x00RRGGBB; 0 outside it or
  // before anything was shown. For tests.
  virtual std::uint32_t ShownPixel(Window w, int x, int y) = 0;

  // ---- event pump ----------------------------------------------------------------------------

  // Where PumpEvent reports system-wide events. Set once, before the first pump.
  virtual void SetSystemEvents(SystemEvents* events) = 0;
  // Handles at most one pending system event, reporting it through the window's
  // WindowEvents or the SystemEvents. When none is pending it waits up to timeoutMs for one
  // (0: not at all; negative: without limit). True when an event was handled.
  // In a browser a wait returns to the browser meanwhile: only the message loop calls this,
  // directly, so that the build knows the chain of calls a wait unwinds through.
  virtual bool PumpEvent(int timeoutMs) = 0;
  // True where frames must be handed to the system one per display frame (a browser page):
  // the toolkit's loop then calls WaitFrame after each idle pass instead of pacing by
  // sleeping.
  virtual bool FramesByWait() = 0;
  // Returns to the browser until its next animation frame. Called only by the message loop,
  // as PumpEvent. Elsewhere it returns at once.
  virtual void WaitFrame() = 0;

  // ---- input ---------------------------------------------------------------------------------

  // Brings KeyIsDown and FocusWindow up to date with the input that has arrived, handling
  // no event (those stay for PumpEvent). Called right after the frame wait, so that the
  // frame polls the keys as they are then. Nothing to do where the key state is live.
  virtual void PumpInput() {}
  // True while the key with the virtual-key code is down. Letters are resolved through the
  // active layout ('Z' is the key that types z); on a layout without Latin letters, the key
  // at the letter's place on a US keyboard.
  virtual bool KeyIsDown(int vk) = 0;
  // The window of ours that has the keyboard focus; 0 when none has.
  virtual Window FocusWindow() = 0;
  // How many times the keyboard focus has moved since the process started: to a window of
  // ours, away from one, or between two. Every move counts, also a switch away and back
  // that FocusWindow, read before and after, does not show; it is up to date whenever
  // FocusWindow is. While a KeyDown is reported, it is the count as it was when that key
  // went down, where the system's queue says (a key can wait there while the focus moves
  // away and back); on Windows, which hands out the focus's moves ahead of the keys queued
  // before them, it is always the count now. The key state forgets the presses not yet
  // read when it changes.
  virtual std::uint64_t FocusMoves() = 0;
  // Fills a cleared state with pad index (0 .. MaxGamepads - 1) as it is now, leaving it
  // not connected when the slot holds no pad. Pads plugged in or pulled out while running
  // appear and disappear here. (ReadGamepad, platform/gamepad.h, checks the index and
  // clears what a slot without a pad reports.)
  virtual void ReadGamepad(int index, TGamepad& state) = 0;
  // Writes the fingers on the window, oldest first, at most max of them, and returns their
  // number: each one down now, and each that touched and lifted since the last read (Down
  // false), which is reported that once, so a tap shorter than a frame is still seen. The
  // default is a system without touch, which reports none.
  virtual int ReadTouches(Window w, TTouchPoint* points, int max);

  // ---- sound ---------------------------------------------------------------------------------

  // Opens the default output for the format, pulling from source on the device's thread
  // and playing silence while there is nothing to pull. 0 when there is no device or it
  // refuses the format; then source is never called. Every later call with a handle that
  // is not open (stale, or never given out) finds nothing and does nothing.
  virtual AudioDevice OpenAudio(const AudioFormat& format, AudioSource* source) = 0;
  // The source has bytes to pull again: a device that is waiting for them is woken. Any
  // thread, including from inside Played; no lock of the toolkit's is held. Allocates
  // nothing.
  virtual void AudioQueued(AudioDevice d) = 0;
  // Drops what the device holds of the bytes pulled and not yet reported played; none of
  // them is reported. A Pull or Played already begun is let finish: when this returns
  // neither is running, and no byte pulled before the call is reported after it. Never
  // called from inside Played.
  virtual void ResetAudio(AudioDevice d) = 0;
  // Stops the device: when it returns no Pull or Played is running or follows. It never
  // waits without bound: an output that has stopped taking data is let go of in the
  // background after a short wait.
  virtual void CloseAudio(AudioDevice d) = 0;
  // How many closed devices the system has not yet let go of. For tests.
  virtual int AudioDevicesReleasing() = 0;

  // ---- text ----------------------------------------------------------------------------------

  // Renders one line of text: the coverage of each pixel (0..255) in mask, width x height,
  // with the line's ascent above its baseline, and the file or name of the face used.
  // False, with nothing written, when there is no text or no usable font.
  virtual bool RenderText(std::string_view utf8, const TextStyle& style, int& width, int& height,
                          std::vector<std::uint8_t>& mask, std::string& faceUsed) = 0;
};

// The backend's driver, and the null driver, which every build carries.
Driver& SystemDriver();
Driver& NullDriver();
// Chooses the driver for the rest of the process; only before Application.Initialize.
void Use(Driver& driver);
// The active driver: SystemDriver until Use says otherwise.
Driver& Active();

}  // namespace drv
