// Windows' side of the Win32 focus tests: plain system calls, nothing of ours.
#include "tests/platform/win32/focus_probe.h"

#include <windows.h>

namespace probe {

void FocusAwayAndBack(std::uintptr_t window) {
  SetFocus(nullptr);
  SetFocus(reinterpret_cast<HWND>(window));
}

}  // namespace probe
