#pragma once
// Keyboard state by virtual-key code, and the keyboard focus. (Touch is touch.h.)
#include <cstdint>

#include "platform/types.h"

constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
// Letters use their upper-case ASCII codes ('A' = 0x41 ... 'Z' = 0x5A).

// State of a key at the moment of the call: the most significant bit (0x8000) is set
// while the key is down. Letters are resolved through the active keyboard layout, so 'Z'
// is the key that types z, wherever it sits; on a layout that cannot type the letter at
// all (Cyrillic, Greek, Hebrew) it is the key at the letter's place on a US keyboard.
// Other bits are 0. A key that went down in the main form's window and is up again by the
// time it is read still reads as down at that one read, so a press shorter than a frame
// is not lost; a held key reads as down at every read. While Alt is down, Space reads as
// up until it is released (Alt+Space is the window menu's, as Alt+Enter is the fullscreen
// toggle's; see TApplication::Run). The keyboard alone: gamepads are read apart
// (platform/gamepad.h).
std::int16_t GetAsyncKeyState(int vk);

// The window that has the keyboard focus, or 0 when none of ours has it.
HWND GetFocus();

namespace platform_testing {
// Test seam: while overrides are on, GetAsyncKeyState and GetFocus report only what the
// test set here, not the real keyboard.
void SetKeyOverride(bool on);
void SetKeyDown(int vk, bool down);
void ClearKeys();
void SetFocusWindow(HWND window);
}  // namespace platform_testing
