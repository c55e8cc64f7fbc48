// The key state on Win32 as the focus moves: a press not yet read belongs to the focus it
// was made in, even when no pass of the message loop saw the focus anywhere else.
#include <gtest/gtest.h>

#include "platform/forms.h"
#include "platform/keyboard.h"
#include "tests/platform/win32/focus_probe.h"
#include "tests/platform/win32/probe.h"

// The presses are sent messages (the window procedure runs at once) of keys no other test
// presses: the desktop's key state never holds them, so only the toolkit's latch of
// presses can read them as down.
TEST(Win32Focus, APressFromBeforeASwitchAwayAndBackIsNotRead) {
  struct Main : TForm {};
  Main* main = nullptr;
  Application.CreateForm(main);
  main->Show();
  const auto h = main->Handle();
  constexpr int VkF8 = 0x77, VkEnd = 0x23;

  probe::Send(h, probe::WmKeyDown, VkF8, 0);
  EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(VkF8)), 0x8000u) << "a press with the focus kept";

  probe::Send(h, probe::WmKeyDown, VkEnd, 0);
  probe::FocusAwayAndBack(h);
  ASSERT_EQ(probe::FocusWindow(), h);
  EXPECT_EQ(GetAsyncKeyState(VkEnd), 0) << "a press from before the switch";

  probe::Send(h, probe::WmKeyDown, VkF8, 0);
  EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(VkF8)), 0x8000u) << "a press after it";
  Application.DestroyForms();
}
