// STUB: replaced by the SDL keyboard state.
#include "platform/keyboard.h"
std::int16_t GetAsyncKeyState(int) { return 0; }
HWND GetFocus() { return 0; }
namespace platform_testing {
void SetKeyOverride(bool) {}
void SetKeyDown(int, bool) {}
void ClearKeys() {}
void SetFocusWindow(HWND) {}
}  // namespace platform_testing
