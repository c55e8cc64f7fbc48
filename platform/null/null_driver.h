#pragma once
// The null driver's seams: what a test (or a program running a recorded game) does in
// place of a window system and a sound device. Every call is for the main thread unless it
// says otherwise. Handles are the platform's (a form's Handle()).
#include <cstdint>
#include <vector>

#include "platform/driver.h"
#include "platform/types.h"

namespace nulldrv {

// True while the null driver is the active one.
bool Active();

// ---- time: a counter of nanoseconds that moves only when told ----------------------------
// Any thread. A wait of the event pump, and Sleep, move it by their length.
std::int64_t Now();
void StepClock(std::int64_t nanoseconds);
void StepMs(std::int64_t milliseconds);

// ---- windows -----------------------------------------------------------------------------
// The events a window system would send; each is delivered by a later pass of the message
// loop, in order, and dropped then when its window has gone.
void Click(HWND window, int x, int y);
// A key goes down in the window: the key state holds it from now on (until ReleaseKey),
// and the window gets its key event. Shift is 1 Shift, 2 Alt, 4 Ctrl.
void PressKey(HWND window, int vk, std::uint32_t shift = 0, bool repeat = false);
void ReleaseKey(int vk);
void ReleaseAllKeys();
void Expose(HWND window);
void RequestClose(HWND window);
// The user drags the window's border: the client becomes w x h.
void ResizeByUser(HWND window, int w, int h);
// An interrupt or the session ending.
void RequestQuit();
// Gives the keyboard focus to the window (0: to no window of ours). Showing a window
// gives it the focus too.
void SetFocus(HWND window);
// What a window was asked for; false for one that does not exist.
bool WindowExists(HWND window);
int Presents(HWND window);
// The display a window goes fullscreen on (1920 x 1080 until set), and its refresh rate
// (0, unknown, until set).
void SetDisplay(int width, int height, int hz);

// ---- pads --------------------------------------------------------------------------------
void SetPad(int index, const TGamepad& state);

// ---- sound -------------------------------------------------------------------------------
// While on, there is no sound device: OpenAudio fails.
void RefuseAudio(bool on);
// Plays up to `bytes` of the stream of the oldest open output: pulls them and reports them
// played on the calling thread (any thread: a test may run one as the device's, but one
// play at a time); returns how many bytes there were to play.
int PlayAudio(int bytes);
// The bytes played so far, in order, and forgets them.
std::vector<std::uint8_t> TakePlayedAudio();

// ---- text and pictures -------------------------------------------------------------------
// True when the null driver renders text: it lends the backend's own renderer, which the
// null backend itself has none of.
bool RendersText();

}  // namespace nulldrv
