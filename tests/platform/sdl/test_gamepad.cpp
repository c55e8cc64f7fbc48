// Gamepads merged into the polled key state, driven through SDL's virtual joystick
// attached as a game controller: buttons, d-pad, stick and triggers hold the game's keys,
// the focus gate still rules, and a pad pulled out lets go of what it held.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/fixture.h"
#include "platform/forms.h"
#include "platform/gamepad.h"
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

// Every slot's state, after a pump (where SDL reads the pads).
std::vector<TGamepad> Pads() {
  Application.ProcessMessages();
  std::vector<TGamepad> pads;
  for (int i = 0; i < MaxGamepads; ++i) pads.push_back(ReadGamepad(i));
  return pads;
}

bool AtRest(const TGamepad& p) {
  return !p.DpadLeft && !p.DpadRight && !p.DpadUp && !p.DpadDown && !p.A && !p.B && !p.X &&
         !p.Y && !p.Start && !p.Back && p.LeftX == 0 && p.LeftY == 0 && p.LeftTrigger == 0 &&
         p.RightTrigger == 0;
}

int Connected(const std::vector<TGamepad>& pads) {
  return static_cast<int>(std::count_if(pads.begin(), pads.end(), [](const TGamepad& p) { return p.Connected; }));
}

class Gamepad : public ::testing::Test {
 protected:
  void SetUp() override {
    Application.ProcessMessages();
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
  }
  VirtualPad pad;
};

}  // namespace

// Each button, the left stick and the triggers read as SDL reports them: the stick's and
// triggers' travel over 32768, so that a stick at half travel (16384) reads exactly 0.5,
// which the game does not count as past half.
TEST_F(Gamepad, ButtonsStickAndTriggersReadAsTheyAre) {
  using B = SDL_GameControllerButton;
  using A = SDL_GameControllerAxis;
  struct Case {
    const char* name;
    bool isAxis;
    int which;  // button or axis
    int value;  // axis value; buttons are pressed
    bool TGamepad::*button;  // the field a button sets
    float TGamepad::*axis;   // the field an axis moves
    float reads;
  };
  const Case cases[] = {
      {"d-pad left", false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, &TGamepad::DpadLeft, nullptr, 0},
      {"d-pad right", false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, &TGamepad::DpadRight, nullptr, 0},
      {"d-pad up", false, SDL_CONTROLLER_BUTTON_DPAD_UP, 0, &TGamepad::DpadUp, nullptr, 0},
      {"d-pad down", false, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, &TGamepad::DpadDown, nullptr, 0},
      {"A", false, SDL_CONTROLLER_BUTTON_A, 0, &TGamepad::A, nullptr, 0},
      {"B", false, SDL_CONTROLLER_BUTTON_B, 0, &TGamepad::B, nullptr, 0},
      {"X", false, SDL_CONTROLLER_BUTTON_X, 0, &TGamepad::X, nullptr, 0},
      {"Y", false, SDL_CONTROLLER_BUTTON_Y, 0, &TGamepad::Y, nullptr, 0},
      {"Start", false, SDL_CONTROLLER_BUTTON_START, 0, &TGamepad::Start, nullptr, 0},
      {"Back", false, SDL_CONTROLLER_BUTTON_BACK, 0, &TGamepad::Back, nullptr, 0},
      {"right shoulder is no field", false, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0, nullptr, nullptr, 0},
      {"stick left past half", true, SDL_CONTROLLER_AXIS_LEFTX, -20000, nullptr, &TGamepad::LeftX, -20000 / 32768.0f},
      {"stick fully left", true, SDL_CONTROLLER_AXIS_LEFTX, -32768, nullptr, &TGamepad::LeftX, -1.0f},
      {"stick right at exactly half", true, SDL_CONTROLLER_AXIS_LEFTX, 16384, nullptr, &TGamepad::LeftX, 0.5f},
      {"stick fully right", true, SDL_CONTROLLER_AXIS_LEFTX, 32767, nullptr, &TGamepad::LeftX, 32767 / 32768.0f},
      {"stick up is negative", true, SDL_CONTROLLER_AXIS_LEFTY, -32768, nullptr, &TGamepad::LeftY, -1.0f},
      {"stick down", true, SDL_CONTROLLER_AXIS_LEFTY, 13000, nullptr, &TGamepad::LeftY, 13000 / 32768.0f},
      {"right stick is no field", true, SDL_CONTROLLER_AXIS_RIGHTX, 32767, nullptr, nullptr, 0},
      {"right trigger at half", true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 16384, nullptr, &TGamepad::RightTrigger, 0.5f},
      {"right trigger short of half", true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 13000, nullptr, &TGamepad::RightTrigger, 13000 / 32768.0f},
      {"left trigger fully", true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, nullptr, &TGamepad::LeftTrigger, 32767 / 32768.0f},
  };
  std::vector<TGamepad> pads = Pads();
  ASSERT_EQ(Connected(pads), 1);
  ASSERT_TRUE(pads[0].Connected) << "the first pad takes the first slot";
  ASSERT_TRUE(AtRest(pads[0]));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.isAxis) pad.Axis(static_cast<A>(c.which), c.value);
    else pad.Button(static_cast<B>(c.which), true);
    TGamepad want;
    want.Connected = true;
    if (c.button) want.*c.button = true;
    if (c.axis) want.*c.axis = c.reads;
    const TGamepad got = Pads()[0];
    EXPECT_TRUE(got.Connected);
    EXPECT_EQ(got.DpadLeft, want.DpadLeft);
    EXPECT_EQ(got.DpadRight, want.DpadRight);
    EXPECT_EQ(got.DpadUp, want.DpadUp);
    EXPECT_EQ(got.DpadDown, want.DpadDown);
    EXPECT_EQ(got.A, want.A);
    EXPECT_EQ(got.B, want.B);
    EXPECT_EQ(got.X, want.X);
    EXPECT_EQ(got.Y, want.Y);
    EXPECT_EQ(got.Start, want.Start);
    EXPECT_EQ(got.Back, want.Back);
    EXPECT_FLOAT_EQ(got.LeftX, want.LeftX);
    EXPECT_FLOAT_EQ(got.LeftY, want.LeftY);
    // A trigger's travel reaches SDL through the virtual pad's raw axis, a step or so off.
    EXPECT_NEAR(got.LeftTrigger, want.LeftTrigger, 2 / 32768.0);
    EXPECT_NEAR(got.RightTrigger, want.RightTrigger, 2 / 32768.0);
    if (c.isAxis) pad.Axis(static_cast<A>(c.which), 0);  // centred, or a trigger let go
    else pad.Button(static_cast<B>(c.which), false);
    EXPECT_TRUE(AtRest(Pads()[0])) << "released";
  }
}

TEST_F(Gamepad, UnplugReadsNothingAndPadsPluggedInLaterTakeFreeSlots) {
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  ASSERT_TRUE(Pads()[0].A);
  pad.Unplug();
  // Pulled out: not connected and nothing held, before and after the removal reaches the
  // loop.
  const TGamepad gone = ReadGamepad(0);
  EXPECT_FALSE(gone.Connected);
  EXPECT_TRUE(AtRest(gone));
  EXPECT_EQ(Connected(Pads()), 0);

  VirtualPad second;
  ASSERT_TRUE(second.Plugged());
  second.Button(SDL_CONTROLLER_BUTTON_START, true);
  std::vector<TGamepad> pads = Pads();
  ASSERT_EQ(Connected(pads), 1);
  EXPECT_TRUE(pads[0].Connected && pads[0].Start) << "the freed slot is taken again";
  // Two pads: each reads its own.
  VirtualPad third;
  third.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  pads = Pads();
  ASSERT_EQ(Connected(pads), 2);
  EXPECT_TRUE(pads[0].Start && !pads[0].DpadRight);
  EXPECT_TRUE(pads[1].Connected && pads[1].DpadRight && !pads[1].Start);
  second.Unplug();
  pads = Pads();
  EXPECT_FALSE(pads[0].Connected);
  EXPECT_TRUE(pads[1].Connected && pads[1].DpadRight);
  EXPECT_FALSE(ReadGamepad(-1).Connected);
  EXPECT_FALSE(ReadGamepad(MaxGamepads).Connected);
}

namespace {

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

}  // namespace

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
