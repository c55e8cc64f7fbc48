// Gamepads through XInput. No pad can be attached under wine, so the readings are made
// here and checked key by key; wine's real XInput then shows that without a pad nothing
// is held and nothing fails.
#include <gtest/gtest.h>

#include <vector>

#include "platform/keyboard.h"
#include "platform/win32/pad.h"

namespace {

constexpr int Watched[] = {VK_LEFT,  VK_RIGHT,  VK_UP, VK_DOWN, VK_RETURN, VK_SPACE,
                           VK_SHIFT, VK_ESCAPE, 'A',   'D',     'W',       'Z'};

std::vector<int> Held(const w32::PadReading& r) {
  std::vector<int> held;
  for (int vk : Watched)
    if (w32::PadHolds(r, vk)) held.push_back(vk);
  return held;
}

w32::PadReading Buttons(std::uint16_t b) { return {b, 0, 0, 0}; }
w32::PadReading Stick(std::int16_t x) { return {0, 0, 0, x}; }
w32::PadReading Triggers(std::uint8_t left, std::uint8_t right) { return {0, left, right, 0}; }

}  // namespace

TEST(Pad, ReadingsHoldTheGameKeys) {
  struct Case {
    const char* name;
    w32::PadReading reading;
    std::vector<int> held;
  };
  const Case cases[] = {
      {"at rest", {}, {}},
      {"d-pad left", Buttons(w32::PadDpadLeft), {VK_LEFT}},
      {"d-pad right", Buttons(w32::PadDpadRight), {VK_RIGHT}},
      {"d-pad up and down do nothing", Buttons(0x0001 | 0x0002), {}},
      {"A fires", Buttons(w32::PadA), {VK_UP}},
      {"B is the sweepcharge", Buttons(w32::PadB), {VK_DOWN}},
      {"X is the sweepcharge", Buttons(w32::PadX), {VK_DOWN}},
      {"Y, Back and the shoulders do nothing", Buttons(0x8000 | 0x0020 | 0x0100 | 0x0200), {}},
      {"Start is Enter", Buttons(w32::PadStart), {VK_RETURN}},
      {"stick left past half", Stick(-20000), {VK_LEFT}},
      {"stick fully left", Stick(-32768), {VK_LEFT}},
      {"stick right past half", Stick(16385), {VK_RIGHT}},
      {"stick right at exactly half", Stick(16384), {}},
      {"stick left short of half", Stick(-13000), {}},
      {"right trigger past half fires", Triggers(0, 128), {VK_UP}},
      {"right trigger at half", Triggers(0, 127), {}},
      {"left trigger past half sweeps", Triggers(255, 0), {VK_DOWN}},
      {"left trigger short of half", Triggers(100, 0), {}},
      {"several at once", {static_cast<std::uint16_t>(w32::PadDpadLeft | w32::PadA), 200, 0, 30000},
       {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Held(c.reading), c.held);
  }
}

// This machine has no pad: every slot reads as empty, through the real XInput library
// (or none at all), and the key state has nothing from a pad, seam on or off.
TEST(Pad, WithoutAPadNothingIsHeldAndNothingFails) {
  w32::PadReading r;
  for (int slot : {0, 1, 2, 3, -1, 4}) EXPECT_FALSE(w32::ReadPad(slot, r)) << slot;
  for (int vk : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_RETURN}) EXPECT_FALSE(w32::AnyPadHolds(vk));
  platform_testing::SetKeyOverride(true);
  for (int vk : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_RETURN}) EXPECT_EQ(GetAsyncKeyState(vk), 0);
  platform_testing::SetKeyOverride(false);
}
