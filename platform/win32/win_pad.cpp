// Gamepads through XInput, loaded when first needed: xinput1_4 (Windows 8 and later), else
// the older libraries that ship with the DirectX runtime. The library stays loaded for the
// process's life, as pads are read every frame.
#include <windows.h>
#include <xinput.h>

#include <array>

#include "platform/win32/win_api.h"

static_assert(MaxGamepads == XUSER_MAX_COUNT);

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

// Asking XInput about an empty slot takes about a millisecond, too long for every frame:
// an empty slot is asked again at most once a second, so a pad plugged in appears within
// one. A connected pad is asked every time, so one pulled out lets go at once.
constexpr ULONGLONG EmptySlotRetryMs = 1000;
std::array<ULONGLONG, MaxGamepads> g_emptySince{};
std::array<bool, MaxGamepads> g_empty{};

// Over 32768, so that past half travel (0.5) is past 16384 of the stick's range.
float Stick(SHORT v) { return static_cast<float>(v) / 32768.0f; }

}  // namespace

void w32::Win32Driver::ReadGamepad(int index, TGamepad& state) {
  static const GetStateFn getState = LoadGetState();
  if (!getState) return;
  const auto slot = static_cast<std::size_t>(index);
  const ULONGLONG now = GetTickCount64();
  if (g_empty[slot] && now - g_emptySince[slot] < EmptySlotRetryMs) return;
  XINPUT_STATE xs{};
  if (getState(static_cast<DWORD>(index), &xs) != ERROR_SUCCESS) {
    g_empty[slot] = true;
    g_emptySince[slot] = now;
    return;
  }
  g_empty[slot] = false;
  const XINPUT_GAMEPAD& g = xs.Gamepad;
  const auto on = [&](WORD bit) { return (g.wButtons & bit) != 0; };
  state.Connected = true;
  state.DpadLeft = on(XINPUT_GAMEPAD_DPAD_LEFT);
  state.DpadRight = on(XINPUT_GAMEPAD_DPAD_RIGHT);
  state.DpadUp = on(XINPUT_GAMEPAD_DPAD_UP);
  state.DpadDown = on(XINPUT_GAMEPAD_DPAD_DOWN);
  state.A = on(XINPUT_GAMEPAD_A);
  state.B = on(XINPUT_GAMEPAD_B);
  state.X = on(XINPUT_GAMEPAD_X);
  state.Y = on(XINPUT_GAMEPAD_Y);
  state.Start = on(XINPUT_GAMEPAD_START);
  state.Back = on(XINPUT_GAMEPAD_BACK);
  state.LeftX = Stick(g.sThumbLX);
  state.LeftY = -Stick(g.sThumbLY);  // XInput's up is positive
  state.LeftTrigger = static_cast<float>(g.bLeftTrigger) / 255.0f;
  state.RightTrigger = static_cast<float>(g.bRightTrigger) / 255.0f;
}
