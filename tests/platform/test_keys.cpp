// The contract of key events, the polled key state and the focus, with and without the
// tests' seam, run against every driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/poll_keys.h"
#include "platform/forms.h"
#include "platform/keyboard.h"
#include "tests/platform/probe.h"

namespace {
using contract::PumpFor;

contract::Probe& Probe() { return contract::Active(); }

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = Probe().NoInput(); !why.empty()) GTEST_SKIP() << why;
    Application.ProcessMessages();
  }
  void TearDown() override {
    platform_testing::SetKeyOverride(false);
    Application.DestroyForms();
    Application.ProcessMessages();
  }
  // The main form, shown, with a count of the key events it heard.
  TForm& MainForm() {
    struct Main : TForm {};
    Main* main = nullptr;
    Application.CreateForm(main);
    main->OnKeyDown = [this](TObject*, std::uint16_t&, TShiftState) { ++heard_; };
    main->Show();
    PumpFor(5);
    return *main;
  }
  // Waits until the main form has heard n key events in all.
  bool Heard(int n) {
    return contract::PumpUntil([&] { return heard_ >= n; }, 2000);
  }
  int heard_ = 0;
};

// The keys the game reads.
std::vector<int> GameKeys() {
  std::vector<int> keys;
  for (const TKeyBinding& key : KeyBindings) keys.push_back(key.Vk);
  return keys;
}

}  // namespace

TEST_F(Keys, KeyEventsReachTheFormWithTheirCodeAndModifiers) {
  // shift is used twice: as the modifiers sent with the press and as those the handler must be
  // given. VK_SHIFT itself carries ssShift, so the key counts as its own modifier.
  struct Case {
    const char* name;
    int vk;
    std::uint32_t shift;
  };
  const Case cases[] = {
      {"a", 'A', 0},
      {"z with shift", 'Z', ssShift},
      {"y", 'Y', 0},
      {"digit", '7', 0},
      {"return", VK_RETURN, 0},
      {"escape", VK_ESCAPE, 0},
      {"space with ctrl and alt", VK_SPACE, ssCtrl | ssAlt},
      {"left", VK_LEFT, 0},
      {"up", VK_UP, 0},
      {"right", VK_RIGHT, 0},
      {"down", VK_DOWN, 0},
      {"shift", VK_SHIFT, ssShift},
      {"F11", 0x7A, 0},
  };
  TForm form;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> heard;
    // No case expects 0xFFFF, so a handler that never ran can't pass for one that reported no
    // modifiers.
    TShiftState shift = 0xFFFF;
    form.OnKeyDown = [&](TObject* sender, std::uint16_t& key, TShiftState s) {
      EXPECT_EQ(sender, &form);
      heard.push_back(key);
      shift = s;
    };
    Probe().Press(form.Handle(), c.vk, c.shift);
    PumpFor(5);
    Probe().Release(c.vk);
    // Comparing the whole list demands exactly one event; a repeated key down would fail as a
    // missing one does.
    EXPECT_EQ(heard, std::vector<int>{c.vk});
    EXPECT_EQ(shift, c.shift);
  }
}

TEST_F(Keys, KeyEventsGoOnlyToTheWindowTheyName) {
  TForm a, b;
  int aKeys = 0, bKeys = 0;
  a.OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { ++aKeys; };
  b.OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { ++bKeys; };
  Probe().Press(b.Handle(), VK_SPACE);
  Probe().Press(0, VK_RETURN);  // names no window, as when none has the focus
  PumpFor(5);
  Probe().Release(VK_RETURN);
  Probe().Release(VK_SPACE);
  EXPECT_EQ(aKeys, 0);
  // A count of 1 shows that b heard its own space and not the return sent to window 0.
  EXPECT_EQ(bKeys, 1);
}

// A key pressed shows in the polled state while it is held, and not after.
TEST_F(Keys, PolledStateShowsAKeyWhileItIsHeld) {
  TForm form;
  form.Show();
  PumpFor(5);
  for (int vk : GameKeys()) {
    SCOPED_TRACE(vk);
    EXPECT_EQ(GetAsyncKeyState(vk), 0);
    Probe().Press(form.Handle(), vk);
    PumpFor(5);
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(vk)), 0x8000u);
    Probe().Release(vk);
    PumpFor(5);
    EXPECT_EQ(GetAsyncKeyState(vk), 0);
  }
  for (int vk : {-1, 0, 0xFF, 256, 100000}) EXPECT_EQ(GetAsyncKeyState(vk), 0);
}

TEST_F(Keys, SeamReportsExactlyTheKeysAndFocusTheTestSets) {
  TForm form;
  platform_testing::SetKeyOverride(true);
  platform_testing::SetFocusWindow(form.Handle());
  platform_testing::SetKeyDown('Z', true);
  platform_testing::SetKeyDown(VK_SHIFT, true);
  EXPECT_EQ(GetFocus(), form.Handle());
  for (int vk : GameKeys()) {
    SCOPED_TRACE(vk);
    const bool down = vk == 'Z' || vk == VK_SHIFT;
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(vk)), down ? 0x8000u : 0u);
  }
  // A key really held does not show through the seam.
  Probe().Press(form.Handle(), VK_LEFT);
  PumpFor(5);
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
  Probe().Release(VK_LEFT);
  platform_testing::SetKeyDown('Z', false);
  EXPECT_EQ(GetAsyncKeyState('Z'), 0);
  platform_testing::ClearKeys();
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
  for (int vk : {-1, 256, 100000}) EXPECT_EQ(GetAsyncKeyState(vk), 0);
  platform_testing::SetKeyDown(100000, true);  // ignored, not written out of bounds

  // Switching the seam off forgets what the test set.
  platform_testing::SetKeyDown('A', true);
  platform_testing::SetKeyOverride(false);
  platform_testing::SetKeyOverride(true);
  EXPECT_EQ(GetAsyncKeyState('A'), 0);
  EXPECT_EQ(GetFocus(), 0u);
}

// A key that went down and up again before the poll reads as down at the next read, and
// at that one only; a key held reads as down at every read. Only the main window's presses
// count (a dialog's key is not the game's), and a window that goes takes its unread
// presses along.
TEST_F(Keys, APressShorterThanAPollIsReadOnce) {
  TForm& main = MainForm();
  int events = 0;
  for (int vk : GameKeys()) {
    SCOPED_TRACE(vk);
    Probe().Press(main.Handle(), vk);
    Probe().Release(vk);
    ASSERT_TRUE(Heard(++events));
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(vk)), 0x8000u) << "the tap";
    EXPECT_EQ(GetAsyncKeyState(vk), 0) << "read once";
  }
  Probe().Press(main.Handle(), VK_LEFT);
  ASSERT_TRUE(Heard(++events));
  for (int read = 0; read < 3; ++read) EXPECT_NE(GetAsyncKeyState(VK_LEFT), 0) << "held";
  Probe().Release(VK_LEFT);
  PumpFor(5);
  EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0) << "released after it was read";

  // An auto-repeat is no fresh press.
  Probe().Press(main.Handle(), VK_RIGHT, 0, true);
  Probe().Release(VK_RIGHT);
  ASSERT_TRUE(Heard(++events));
  EXPECT_EQ(GetAsyncKeyState(VK_RIGHT), 0) << "auto-repeat";

  TForm other;
  other.Show();
  int otherHeard = 0;
  other.OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { ++otherHeard; };
  Probe().Press(other.Handle(), 'D');
  Probe().Release('D');
  ASSERT_TRUE(contract::PumpUntil([&] { return otherHeard == 1; }, 2000));
  EXPECT_EQ(GetAsyncKeyState('D'), 0) << "a tap in another window";

  Probe().Press(main.Handle(), 'W');
  Probe().Release('W');
  ASSERT_TRUE(Heard(++events));
  Application.DestroyForms();
  EXPECT_EQ(GetAsyncKeyState('W'), 0) << "a tap left unread when the window went";
}

// Alt+Space is the window menu's: its Space reads as up until it is released, however the
// chord is played, and a plain Space after it is the game's again.
TEST_F(Keys, TheSpaceOfAltSpaceReadsAsUpUntilReleased) {
  TForm& main = MainForm();
  constexpr int VkAlt = 0x12;
  int events = 0;
  Probe().Press(main.Handle(), VkAlt, ssAlt);
  Probe().Press(main.Handle(), VK_SPACE, ssAlt);
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0) << "polled before the loop saw the key";
  events += 2;
  ASSERT_TRUE(Heard(events));
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0) << "held with Alt";
  Probe().Release(VkAlt);
  PumpFor(5);
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0) << "Alt let go first, Space still held";
  Probe().Release(VK_SPACE);
  PumpFor(5);
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0) << "released";

  // A quick chord, down and up before the poll, leaves no press behind.
  Probe().Press(main.Handle(), VkAlt, ssAlt);
  Probe().Press(main.Handle(), VK_SPACE, ssAlt);
  Probe().Release(VK_SPACE);
  Probe().Release(VkAlt);
  events += 2;
  ASSERT_TRUE(Heard(events));
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0) << "quick chord";

  Probe().Press(main.Handle(), VK_SPACE);
  ASSERT_TRUE(Heard(++events));
  EXPECT_NE(GetAsyncKeyState(VK_SPACE), 0) << "a plain Space after the chord";
  Probe().Release(VK_SPACE);
  PumpFor(5);
}

// A press the game has not read when the focus leaves the main window, or one sent to it
// while another window has the focus, does not show once the focus is back: the player
// did not mean it for the game.
TEST_F(Keys, APressIsForgottenWhenTheFocusLeaves) {
  if (const std::string why = Probe().NoFocus(); !why.empty()) GTEST_SKIP() << why;
  TForm& main = MainForm();
  TForm other;
  const auto focusOn = [](TForm& form) {
    form.Show();
    return contract::PumpUntil([&] { return GetFocus() == form.Handle(); }, 2000);
  };
  ASSERT_TRUE(focusOn(main));
  struct Case {
    const char* name;
    bool whileAway;
  } const cases[] = {{"pressed, then the focus left", false}, {"pressed while away", true}};
  int events = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.whileAway) {
      ASSERT_TRUE(focusOn(other));
    }
    Probe().Press(main.Handle(), 'W');
    Probe().Release('W');
    ASSERT_TRUE(Heard(++events));
    if (!c.whileAway) {
      ASSERT_TRUE(focusOn(other));
    }
    ASSERT_TRUE(focusOn(main));
    EXPECT_EQ(GetAsyncKeyState('W'), 0);
  }
  // With the focus kept, a tap still reads once.
  Probe().Press(main.Handle(), 'W');
  Probe().Release('W');
  ASSERT_TRUE(Heard(++events));
  EXPECT_NE(GetAsyncKeyState('W'), 0);
}

// A switch away and back between two passes of the message loop (a quick Alt+Tab) leaves
// the focus where it was, yet a press made before it is no more the game's than after a
// slower one; a press made after it is.
TEST_F(Keys, APressIsForgottenWhenTheFocusLeavesAndReturnsBetweenTwoPasses) {
  TForm& main = MainForm();
  int events = 0;
  const auto tap = [&](int vk) {
    Probe().Press(main.Handle(), vk);
    Probe().Release(vk);
    return Heard(++events);
  };
  ASSERT_TRUE(tap('W'));
  if (const std::string why = Probe().SwitchAwayAndBack(main.Handle()); !why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(GetAsyncKeyState('W'), 0) << "read with no pass of the loop since the switch";

  ASSERT_TRUE(tap('W'));
  ASSERT_TRUE(Probe().SwitchAwayAndBack(main.Handle()).empty());
  ASSERT_TRUE(tap('D'));  // the loop runs on, and the focus is where it was
  EXPECT_EQ(GetAsyncKeyState('W'), 0) << "read after a later press";
  EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState('D')), 0x8000u) << "the press after the return";

  // A busy frame: the press still waits in the queue when the switch comes, and is handed
  // out after it.
  Probe().Press(main.Handle(), 'W');
  Probe().Release('W');
  ASSERT_TRUE(Probe().SwitchAwayAndBack(main.Handle()).empty());
  ASSERT_TRUE(Heard(++events));
  EXPECT_EQ(GetAsyncKeyState('W'), 0) << "handed out after the switch";
  ASSERT_TRUE(tap('D'));
  EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState('D')), 0x8000u) << "a press after that one";
}
