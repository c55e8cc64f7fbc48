#pragma once
// Gamepads through XInput, merged into the key state: a pad's reading, the virtual keys it
// holds, and the cached look at every pad that GetAsyncKeyState asks. Standard types only,
// like win_api.h: win_pad.cpp makes the system call, pad.cpp the rest.
#include <cstdint>

namespace w32 {

// XInput's button bits, as XINPUT_GAMEPAD's wButtons lays them out.
constexpr std::uint16_t PadDpadLeft = 0x0004, PadDpadRight = 0x0008, PadStart = 0x0010,
                        PadA = 0x1000, PadB = 0x2000, PadX = 0x4000;
// XInput has four user slots.
constexpr int PadSlots = 4;

// One look at a pad: buttons (the bits above), triggers 0..255, left stick across
// -32768..32767.
struct PadReading {
  std::uint16_t buttons = 0;
  std::uint8_t leftTrigger = 0, rightTrigger = 0;
  std::int16_t thumbLX = 0;
};

// Reads the pad in slot 0..3; false when none is connected there or the system has no
// XInput library (then no pad is ever seen, silently).
bool ReadPad(int slot, PadReading& out);

// Whether the reading holds the virtual key: d-pad or left stick past half its travel hold
// Left or Right, A or the right trigger past half hold Up (fire), B, X or the left
// trigger past half hold Down (the sweepcharge), Start holds Enter.
bool PadHolds(const PadReading& r, int vk);

// Whether any connected pad holds the key. A connected pad is read again when its last
// reading is over 2 ms old, so a pad pulled out lets go at once; an empty slot is asked
// again at most once a second, as asking XInput about one is slow.
bool AnyPadHolds(int vk);

}  // namespace w32
