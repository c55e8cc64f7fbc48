// XInput, loaded when first needed: xinput1_4 (Windows 8 and later), else the older
// libraries that ship with the DirectX runtime. The library stays loaded for the
// process's life, as pads are read every frame.
#include <windows.h>
#include <xinput.h>

#include "platform/win32/pad.h"

static_assert(w32::PadDpadLeft == XINPUT_GAMEPAD_DPAD_LEFT &&
              w32::PadDpadRight == XINPUT_GAMEPAD_DPAD_RIGHT && w32::PadStart == XINPUT_GAMEPAD_START &&
              w32::PadA == XINPUT_GAMEPAD_A && w32::PadB == XINPUT_GAMEPAD_B &&
              w32::PadX == XINPUT_GAMEPAD_X);
static_assert(w32::PadSlots == XUSER_MAX_COUNT);

namespace {

using GetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

constexpr const wchar_t* Libraries[] = {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"};

GetStateFn LoadGetState() {
  for (const wchar_t* name : Libraries) {
    HMODULE lib = LoadLibraryW(name);
    if (!lib) continue;
    if (FARPROC f = GetProcAddress(lib, "XInputGetState"))
      return reinterpret_cast<GetStateFn>(reinterpret_cast<void*>(f));
    FreeLibrary(lib);
  }
  return nullptr;
}

}  // namespace

bool w32::ReadPad(int slot, PadReading& out) {
  static const GetStateFn getState = LoadGetState();
  if (!getState || slot < 0 || slot >= PadSlots) return false;
  XINPUT_STATE state{};
  if (getState(static_cast<DWORD>(slot), &state) != ERROR_SUCCESS) return false;
  out.buttons = state.Gamepad.wButtons;
  out.leftTrigger = state.Gamepad.bLeftTrigger;
  out.rightTrigger = state.Gamepad.bRightTrigger;
  out.thumbLX = state.Gamepad.sThumbLX;
  return true;
}
