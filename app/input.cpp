// Keyboard, gamepad and touch polling: the four game keys, Esc, and the start of a game.
#include <algorithm>
#include <cstdio>

#include "app/Unit1.h"
#include "app/poll_keys.h"
#include "app/touch.h"
#include "platform/keyboard.h"
#include "platform/touch.h"

bool KeyDown(int vk) { return (static_cast<std::uint16_t>(GetAsyncKeyState(vk)) & 0x8000u) != 0; }

std::uint8_t PadKeys(const TGamepad& pad) {
  if (!pad.Connected) return 0;
  constexpr float Half = 0.5f;
  std::uint8_t keys = 0;
  if (pad.DpadLeft || pad.LeftX < -Half) keys |= PollLeft;
  if (pad.DpadRight || pad.LeftX > Half) keys |= PollRight;
  if (pad.A || pad.RightTrigger > Half) keys |= PollFire;
  if (pad.B || pad.X || pad.LeftTrigger > Half) keys |= PollZap;
  if (pad.Start) keys |= PollStart;
  return keys;
}

std::uint8_t TForm1::ReadKeys() const {
  if (Handle() == 0 || Handle() != GetFocus()) return 0;
  std::uint8_t keys = 0;
  for (const TKeyBinding& key : KeyBindings) {
    if (!KeyDown(key.Vk)) continue;
    if (key.Poll == PollEscape) return PollEscape;
    keys |= key.Poll;
  }
  // Pads count through the same focus gate as the keyboard.
  for (int i = 0; i < MaxGamepads; ++i) keys |= PadKeys(ReadGamepad(i));
  return keys;
}

std::uint8_t TForm1::ReadTouch() {
  TTouchPoint touches[MaxTouchPoints];
  const bool focused = Handle() != 0 && Handle() == GetFocus();
  const int n = focused ? GetTouchPoints(Handle(), touches, MaxTouchPoints) : 0;
  std::uint8_t keys = 0;
  const std::uint32_t* seenEnd = FTouchSeen + FTouchSeenCount;
  for (int i = 0; i < n; ++i) {
    if (std::find(static_cast<const std::uint32_t*>(FTouchSeen), seenEnd, touches[i].Id) != seenEnd)
      continue;
    // A finger new since the last poll: a press of its own, however short it was.
    keys |= PollStart;
    if (i > 0) keys |= PollZap;
  }
  FTouchSeenCount = 0;
  for (int i = 0; i < n; ++i)
    if (touches[i].Down) FTouchSeen[FTouchSeenCount++] = touches[i].Id;
  // No ship to steer on the title or game-over screen: the game this touch starts places
  // its own.
  if (n == 0 || FAttractMode || FGameOver) return keys;
  const std::int32_t lane = TouchLane(FRimPts, FTubeClosed, ClientWidth(), ClientHeight(),
                                      touches[0].X, touches[0].Y);
  const int step = LaneStepToward(FPlayerLane, lane, FTubeClosed);
  if (step < 0) keys |= PollLeft;
  if (step > 0) keys |= PollRight;
  return keys | PollFire;
}

void TForm1::ApplyKeys(std::uint8_t keys) {
  if ((keys & PollEscape) != 0) {
    Close();
    return;  // the flags keep the previous poll's values for the rest of this frame
  }
  FKeyLeft = (keys & PollLeft) != 0;
  FKeyRight = (keys & PollRight) != 0;
  FKeyFire = (keys & PollFire) != 0;
  FKeyZap = (keys & PollZap) != 0;
  if ((FAttractMode || FGameOver) && (keys & PollStart) != 0) StartNewGame();
}

void TForm1::PollInput() {
  std::uint8_t keys = 0;
  if (FReplay) {
    keys = FReplayKeys;
    if (FReplayLive && (ReadKeys() & PollEscape) != 0) keys = PollEscape;
  } else {
    keys = ReadKeys();
    if ((keys & PollEscape) == 0) keys |= ReadTouch();
  }
  if (FRecorder) {
    std::string_view error;
    if (!FRecorder->Add({FFrameStep, keys}, error)) {
      std::fprintf(stderr, "kalvern: %.*s\n", static_cast<int>(error.size()), error.data());
      FRecorder.reset();
    }
  }
  ApplyKeys(keys);
}
