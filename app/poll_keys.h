#pragma once
// The keys of one poll as bits: what the frame acts on, and what a recording keeps.
#include <cstdint>

inline constexpr std::uint8_t PollLeft = 1;
inline constexpr std::uint8_t PollRight = 2;
inline constexpr std::uint8_t PollFire = 4;
inline constexpr std::uint8_t PollZap = 8;
inline constexpr std::uint8_t PollStart = 16;  // Enter or Space
inline constexpr std::uint8_t PollEscape = 32;
inline constexpr std::uint8_t PollKeysKnown = 63;
