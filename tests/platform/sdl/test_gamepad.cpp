// Gamepads merged into the polled key state, driven through SDL's virtual joystick
// attached as a game controller: buttons, d-pad, stick and triggers hold the game's keys,
// the focus gate still rules, and a pad pulled out lets go of what it held.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/fixture.h"
#include "platform/forms.h"
#include "platform/keyboard.h"

namespace {

// A plugged-in virtual pad, at rest, opened by the game's own event handling.
class VirtualPad {
 public:
  VirtualPad() {
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index_ < 0) return;
    id_ = SDL_JoystickGetDeviceInstanceID(index_);
    stick_ = SDL_JoystickOpen(index_);
    // A trigger rests at the bottom of its raw travel.
    Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    Application.ProcessMessages();
  }
  ~VirtualPad() { Unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  bool Plugged() const { return stick_ != nullptr; }
  void Button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(stick_, b, down ? SDL_PRESSED : SDL_RELEASED);
  }
  // value in the controller's own units: -32768..32767 for sticks, 0..32767 for triggers
  // (whose raw axis SDL maps from the full range).
  void Axis(SDL_GameControllerAxis a, int value) {
    const bool trigger =
        a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    const int raw = std::clamp(trigger ? value * 2 - 32768 : value, -32768, 32767);
    SDL_JoystickSetVirtualAxis(stick_, a, static_cast<Sint16>(raw));
  }
  void Unplug() {
    if (!stick_) return;
    SDL_JoystickClose(stick_);
    stick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
  }

 private:
  int index_ = -1;
  SDL_JoystickID id_ = -1;
  SDL_Joystick* stick_ = nullptr;
};

constexpr int kPadKeys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_RETURN};

std::vector<int> HeldKeys() {
  Application.ProcessMessages();  // the pump is where SDL reads the pads
  std::vector<int> held;
  constexpr int kWatched[] = {VK_LEFT,  VK_RIGHT, VK_UP,     VK_DOWN, VK_RETURN, VK_SPACE,
                              VK_SHIFT, VK_ESCAPE, 'A', 'D', 'W', 'Z'};
  for (int vk : kWatched)
    if (GetAsyncKeyState(vk) != 0) held.push_back(vk);
  return held;
}

class Gamepad : public ::testing::Test {
 protected:
  void SetUp() override {
    Application.ProcessMessages();
    platform_testing::SetKeyOverride(true);  // no real keyboard in the way
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
  }
  void TearDown() override { platform_testing::SetKeyOverride(false); }
  VirtualPad pad;
};

}  // namespace

TEST_F(Gamepad, ButtonsStickAndTriggersHoldTheGameKeys) {
  using B = SDL_GameControllerButton;
  using A = SDL_GameControllerAxis;
  struct Case {
    const char* name;
    bool isAxis;
    int which;  // button or axis
    int value;  // axis value; buttons are pressed
    std::vector<int> held;
  };
  const Case cases[] = {
      {"d-pad left", false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, {VK_LEFT}},
      {"d-pad right", false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, {VK_RIGHT}},
      {"d-pad up does nothing", false, SDL_CONTROLLER_BUTTON_DPAD_UP, 0, {}},
      {"d-pad down does nothing", false, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, {}},
      {"A fires", false, SDL_CONTROLLER_BUTTON_A, 0, {VK_UP}},
      {"B is the sweepcharge", false, SDL_CONTROLLER_BUTTON_B, 0, {VK_DOWN}},
      {"X is the sweepcharge", false, SDL_CONTROLLER_BUTTON_X, 0, {VK_DOWN}},
      {"Y does nothing", false, SDL_CONTROLLER_BUTTON_Y, 0, {}},
      {"Start is Enter", false, SDL_CONTROLLER_BUTTON_START, 0, {VK_RETURN}},
      {"Back is not Esc", false, SDL_CONTROLLER_BUTTON_BACK, 0, {}},
      {"stick left past half", true, SDL_CONTROLLER_AXIS_LEFTX, -20000, {VK_LEFT}},
      {"stick right past half", true, SDL_CONTROLLER_AXIS_LEFTX, 20000, {VK_RIGHT}},
      {"stick fully left", true, SDL_CONTROLLER_AXIS_LEFTX, -32768, {VK_LEFT}},
      {"stick left short of half", true, SDL_CONTROLLER_AXIS_LEFTX, -13000, {}},
      {"stick right short of half", true, SDL_CONTROLLER_AXIS_LEFTX, 13000, {}},
      {"stick right at exactly half", true, SDL_CONTROLLER_AXIS_LEFTX, 16384, {}},
      {"stick up is no step", true, SDL_CONTROLLER_AXIS_LEFTY, -32768, {}},
      {"right stick is no step", true, SDL_CONTROLLER_AXIS_RIGHTX, 32767, {}},
      {"right trigger past half fires", true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 20000, {VK_UP}},
      {"right trigger short of half", true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 13000, {}},
      {"left trigger past half sweeps", true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {VK_DOWN}},
      {"left trigger short of half", true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 13000, {}},
  };
  ASSERT_TRUE(HeldKeys().empty()) << "a pad at rest holds nothing";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.isAxis) pad.Axis(static_cast<A>(c.which), c.value);
    else pad.Button(static_cast<B>(c.which), true);
    EXPECT_EQ(HeldKeys(), c.held);
    if (c.isAxis) pad.Axis(static_cast<A>(c.which), 0);  // centred, or a trigger let go
    else pad.Button(static_cast<B>(c.which), false);
    EXPECT_TRUE(HeldKeys().empty()) << "released";
  }
  // Several at once, the keyboard's way: every flag the pad holds.
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  EXPECT_EQ(HeldKeys(), (std::vector<int>{VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}));
}

TEST_F(Gamepad, UnplugReleasesAndAPadPluggedInLaterIsHeard) {
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  ASSERT_EQ(HeldKeys(), (std::vector<int>{VK_LEFT, VK_UP}));
  pad.Unplug();
  // Pulled out: nothing held, before and after the removal reaches the loop.
  for (int vk : kPadKeys) EXPECT_EQ(GetAsyncKeyState(vk), 0) << vk;
  EXPECT_TRUE(HeldKeys().empty());

  VirtualPad second;
  ASSERT_TRUE(second.Plugged());
  second.Button(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_EQ(HeldKeys(), std::vector<int>{VK_RETURN});
  // Two pads merge: each holds its own keys.
  VirtualPad third;
  third.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  EXPECT_EQ(HeldKeys(), (std::vector<int>{VK_RIGHT, VK_RETURN}));
  second.Unplug();
  EXPECT_EQ(HeldKeys(), std::vector<int>{VK_RIGHT});
}

// The poll sees the pad through the same gate as the keyboard.
class GamepadPoll : public FormFixture {
 protected:
  GamepadPoll() {
    platform_testing::SetKeyOverride(true);
    platform_testing::SetFocusWindow(Handle());
    OnClose = [this](TObject*) { ++closes; };
  }
  void Poll() {
    Application.ProcessMessages();
    PollInput();
  }
  VirtualPad pad;
  int closes = 0;
};

TEST_F(GamepadPoll, StartBeginsAGameAndThePadPlaysOnlyWithFocus) {
  ASSERT_TRUE(pad.Plugged());
  // Without the focus neither the start nor any flag comes through.
  platform_testing::SetFocusWindow(0);
  pad.Button(SDL_CONTROLLER_BUTTON_START, true);
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  pad.Button(SDL_CONTROLLER_BUTTON_B, true);
  Poll();
  EXPECT_TRUE(FAttractMode);
  EXPECT_FALSE(FKeyLeft || FKeyRight || FKeyFire || FKeyZap);

  platform_testing::SetFocusWindow(Handle());
  Poll();
  EXPECT_FALSE(FAttractMode) << "Start does what Enter does on the title screen";
  EXPECT_TRUE(FKeyLeft);
  EXPECT_TRUE(FKeyFire);
  EXPECT_TRUE(FKeyZap);
  EXPECT_FALSE(FKeyRight);
  EXPECT_EQ(closes, 0) << "no pad button quits";

  // Game over: Start begins the next game, as Enter does.
  FGameOver = true;
  Poll();
  EXPECT_FALSE(FGameOver);

  platform_testing::SetFocusWindow(0);
  Poll();
  EXPECT_FALSE(FKeyLeft || FKeyFire || FKeyZap);
}
