// The page's side of recorded games: recordings the page is handed reach the program's
// handler through here, the program waits here for the next one, and offers the one to
// save. The page half is recordings.js.
#include <emscripten.h>

#include <cstddef>
#include <vector>

#include "platform/page.h"
#include "platform/web/web_driver.h"

namespace {
// Far beyond any game played (hours at any display rate), and small enough to hold.
constexpr std::size_t MaxRecordingBytes = std::size_t{16} << 20;

TPageRecordingHandler g_handler;
bool g_taken = false;              // the handler took a recording since the last wait
std::vector<std::uint8_t> g_lent;  // what the page is handing over

// The page hands over the recording it has waiting (its address named one), if any.
EM_JS(void, kw_recordings_ready, (), { KalvernRecordings.ready(); });
EM_ASYNC_JS(void, kw_wait_recording, (), { await KalvernRecordings.waitTaken(); });
EM_JS(void, kw_offer_recording, (const std::uint8_t* data, int bytes), {
  KalvernRecordings.offer(data, bytes);
});
}  // namespace

bool PageHostsRecordings() { return webplat::PageAvailable(); }

void PageOnRecording(TPageRecordingHandler handler) {
  g_handler = std::move(handler);
  if (PageHostsRecordings()) kw_recordings_ready();
}

void PageWaitRecording() {
  if (!PageHostsRecordings()) return;
  while (!g_taken) kw_wait_recording();
  g_taken = false;
}

void PageOfferRecording(std::span<const std::uint8_t> bytes) {
  if (PageHostsRecordings()) kw_offer_recording(bytes.data(), static_cast<int>(bytes.size()));
}

// Called by the page: the most bytes a recording it hands over may have.
extern "C" EMSCRIPTEN_KEEPALIVE int kalvern_page_recording_cap() {
  return static_cast<int>(MaxRecordingBytes);
}

// Called by the page: where to put the size bytes of a recording to hand over (null when
// that is more than the cap).
extern "C" EMSCRIPTEN_KEEPALIVE std::uint8_t* kalvern_page_recording_buffer(int size) {
  if (size < 0 || static_cast<std::size_t>(size) > MaxRecordingBytes) return nullptr;
  g_lent.assign(static_cast<std::size_t>(size), 0);
  return g_lent.data();
}

// Called by the page once the buffer holds the recording: null when the program takes it,
// else the one-line reason it refuses it (valid until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* kalvern_page_recording() {
  static std::string error;
  error.clear();
  const bool took = g_handler && g_handler(g_lent, error);
  if (took) g_taken = true;
  else if (error.empty()) error = "the game cannot take a recording now";
  std::vector<std::uint8_t>().swap(g_lent);
  return took ? nullptr : error.c_str();
}
