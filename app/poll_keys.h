#pragma once
// The keys of one poll as bits: what the frame acts on, and what a recording keeps.
#include <cstdint>

#include "platform/gamepad.h"
#include "platform/keyboard.h"

inline constexpr std::uint8_t PollLeft = 1;
inline constexpr std::uint8_t PollRight = 2;
inline constexpr std::uint8_t PollFire = 4;
inline constexpr std::uint8_t PollZap = 8;
inline constexpr std::uint8_t PollStart = 16;  // Enter or Space
inline constexpr std::uint8_t PollEscape = 32;
inline constexpr std::uint8_t PollKeysKnown = 63;

// The keyboard's keys and the poll bits each one holds, every key once (a tap shorter than
// a frame shows at one read only): the poll reads the keys in this order, and the browser
// page keeps exactly these from its own scrolling and shortcuts while the game has them.
struct TKeyBinding {
  int Vk;
  std::uint8_t Poll;
};
inline constexpr TKeyBinding KeyBindings[] = {
    {VK_ESCAPE, PollEscape},  // closes at once: nothing else of its poll is read
    {VK_LEFT, PollLeft},   {'A', PollLeft},   {VK_RIGHT, PollRight},  {'D', PollRight},
    {VK_SPACE, PollFire | PollStart},         {VK_UP, PollFire},      {'W', PollFire},
    {VK_SHIFT, PollZap},   {VK_DOWN, PollZap}, {'Z', PollZap},        {'Y', PollZap},
    {VK_RETURN, PollStart},
};

// What a pad holds, as the keys of a poll: the d-pad, or the left stick past half its
// travel, steps left or right; A or the right trigger past half fires; B, X or the left
// trigger past half is the sweepcharge; Start starts a game. A pad not connected holds
// nothing.
std::uint8_t PadKeys(const TGamepad& pad);
