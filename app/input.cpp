// Keyboard polling: the four game keys, Esc, and the start of a game.
#include "app/Unit1.h"
#include "platform/keyboard.h"

bool KeyDown(int vk) { return (static_cast<std::uint16_t>(GetAsyncKeyState(vk)) & 0x8000u) != 0; }

void TForm1::PollInput() {
  if (Handle() == 0 || Handle() != GetFocus()) {
    FKeyLeft = FKeyRight = FKeyFire = FKeyZap = false;
    return;
  }
  if (KeyDown(VK_ESCAPE)) {
    Close();
    return;
  }
  FKeyLeft = KeyDown(VK_LEFT) || KeyDown('A');
  FKeyRight = KeyDown(VK_RIGHT) || KeyDown('D');
  FKeyFire = KeyDown(VK_SPACE) || KeyDown(VK_UP) || KeyDown('W');
  FKeyZap = KeyDown(VK_SHIFT) || KeyDown(VK_DOWN) || KeyDown('Z') || KeyDown('Y');
  if ((FAttractMode || FGameOver) && (KeyDown(VK_RETURN) || KeyDown(VK_SPACE))) StartNewGame();
}
