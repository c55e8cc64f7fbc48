#pragma once
// The keys of one poll as bits: what the frame acts on, and what a recording keeps.
#include <cstdint>

#include "platform/gamepad.h"

inline constexpr std::uint8_t PollLeft = 1;
inline constexpr std::uint8_t PollRight = 2;
inline constexpr std::uint8_t PollFire = 4;
inline constexpr std::uint8_t PollZap = 8;
inline constexpr std::uint8_t PollStart = 16;  // Enter or Space
inline constexpr std::uint8_t PollEscape = 32;
inline constexpr std::uint8_t PollKeysKnown = 63;

// What a pad holds, as the keys of a poll: the d-pad, or the left stick past half its
// travel, steps left or right; A or the right trigger past half fires; B, X or the left
// trigger past half is the sweepcharge; Start starts a game. A pad not connected holds
// nothing.
std::uint8_t PadKeys(const TGamepad& pad);
