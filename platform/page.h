#pragma once
// The browser page a web build runs in: where a player hands the program a recorded game
// (a file dropped on the page, one chosen in its file picker, or one its address names) and
// takes one away (the page offers it as a download). Everywhere else there is no page: the
// calls below say so and do nothing.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

// True when the program runs in a page.
bool PageHostsRecordings();

// Takes each recording handed to the page, from now on, and the one its address named if
// that came first: true when it takes the bytes (they are only lent for the call), false
// with a one-line reason in error when it refuses them, which the page then shows; what
// runs goes on either way. It is called between frames, never inside one.
using TPageRecordingHandler =
    std::function<bool(std::span<const std::uint8_t> bytes, std::string& error)>;
void PageOnRecording(TPageRecordingHandler handler);

// Gives the thread back to the page until the handler has next taken a recording. Returns
// at once where there is no page.
void PageWaitRecording();

// The page offers bytes, a whole recording, for download from now on (until the next
// offer), under a name with the date and time of this call; it copies them now.
void PageOfferRecording(std::span<const std::uint8_t> bytes);
