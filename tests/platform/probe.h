#pragma once
// What the contract tests of forms, timers, keys and wave-out ask of the driver they run
// on: events as its window system would send them, and time passing. The null driver's
// probe is tests/platform/probe_null.cpp; a backend's own is in its test folder
// (SystemProbe), written with what its system offers a test.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/types.h"

namespace contract {

class Probe {
 public:
  virtual ~Probe() = default;
  // Each event is delivered by a later pass of the message loop, as the system's would be.
  virtual void Click(HWND window, int x, int y) = 0;
  // A key goes down in the window (shift: 1 Shift, 2 Alt, 4 Ctrl) and stays down for
  // GetAsyncKeyState until Release; window 0 sends an event that names no window. The
  // tests press letters, digits, Enter, Esc, Space, Shift, Alt (0x12), the arrows and the
  // function keys.
  virtual void Press(HWND window, int vk, std::uint32_t shift = 0, bool repeat = false) = 0;
  virtual void Release(int vk) = 0;
  virtual void Expose(HWND window) = 0;
  virtual void CloseRequest(HWND window) = 0;
  virtual void Quit() = 0;
  // Lets ms milliseconds pass: the null driver's clock, a system's real time.
  virtual void Wait(int ms) = 0;
  // The size a fullscreen window takes on the window's display.
  virtual void DisplaySize(HWND window, int& width, int& height) = 0;
  // Why this driver cannot send key events or clicks by virtual-key code; empty when it
  // can. A test that needs them skips with the reason.
  virtual std::string NoInput() { return {}; }
  // Why this driver cannot take a window fullscreen; empty when it can.
  virtual std::string NoFullScreen() { return {}; }
  // Why no window of ours ever has the focus on this driver; empty when showing one gives
  // it the focus.
  virtual std::string NoFocus() { return {}; }
  // The keyboard focus leaves the window for another program and comes back, as a quick
  // switch away and back does, the system reporting both moves before the message loop's
  // next pass. Empty when done; else why this driver's probe cannot.
  virtual std::string SwitchAwayAndBack(HWND /*window*/) { return "this probe cannot move the focus"; }
};

// The probe of the active driver: the null driver's while it is active, else the
// backend's own.
Probe& Active();
// Defined by each backend that runs the contract tests on its own driver.
Probe& SystemProbe();

// Handles messages until done() holds or about ms milliseconds have passed, never
// blocking, so a broken loop fails the test instead of hanging it.
bool PumpUntil(const std::function<bool()>& done, int ms);
void PumpFor(int ms);

}  // namespace contract
