#pragma once
// What the Win32 focus tests ask Windows directly; the calls live in focus_probe.cpp,
// which sees <windows.h> (its declarations collide with the platform's own).
#include <cstdint>

namespace probe {

// This thread's keyboard focus goes to no window and then back to the window (SetFocus),
// as when the user switches to another program and back: WM_KILLFOCUS and WM_SETFOCUS are
// sent before the call returns, with no pass of the message loop between.
void FocusAwayAndBack(std::uintptr_t window);

}  // namespace probe
