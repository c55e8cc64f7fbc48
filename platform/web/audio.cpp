// Sound in a page: each device is an AudioWorklet (page.js) that plays copies of the
// chunks pulled for it back to back. Its reports arrive as page events between the
// program's own steps, so pulls and reports run on the main thread.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "platform/common/registry.h"
#include "platform/web/web_driver.h"

namespace {

EM_JS(int, kw_audio_open, (int handle, int rate, int channels), {
  return KalvernPage.audioOpen(handle, rate, channels);
});
EM_JS(void, kw_audio_post, (int handle, const void* data, int samples, int generation), {
  KalvernPage.audioPost(handle, data, samples, generation);
});
EM_JS(void, kw_audio_reset, (int handle), { KalvernPage.audioReset(handle); });
EM_JS(void, kw_audio_close, (int handle), { KalvernPage.audioClose(handle); });

// The page's worklet: mono 16-bit only, which is all the game plays.
class PageTransport final : public webplat::AudioTransport {
 public:
  bool Open(drv::AudioDevice device, const drv::AudioFormat& format) override {
    return webplat::PageAvailable() && format.bitsPerSample == 16 &&
           kw_audio_open(Id(device), static_cast<int>(format.sampleRate), format.channels) != 0;
  }
  void Post(drv::AudioDevice device, const void* data, std::uint32_t bytes,
            std::uint32_t generation) override {
    kw_audio_post(Id(device), data, static_cast<int>(bytes / 2), static_cast<int>(generation));
  }
  void Reset(drv::AudioDevice device) override { kw_audio_reset(Id(device)); }
  void Close(drv::AudioDevice device) override { kw_audio_close(Id(device)); }

 private:
  static int Id(drv::AudioDevice device) { return static_cast<int>(device); }
};

PageTransport g_pageTransport;
webplat::AudioTransport* g_transport = &g_pageTransport;

// The bytes of one pull: a buffer of the game's. The transport copies them at once.
constexpr std::uint32_t ChunkBytes = 1024;

struct Device {
  drv::AudioDevice handle = 0;
  webplat::AudioTransport* transport = nullptr;
  drv::AudioSource* source = nullptr;
  std::uint32_t generation = 0;  // renewed by every reset
  std::uint32_t unreported = 0;  // bytes sent in this generation and not yet reported
  std::uint32_t played = 0;      // reported and not yet passed on to the source
  // A feed is running; a wish to feed meanwhile (a buffer written from inside its report)
  // makes it go round again rather than start inside it, so hand-backs keep their order.
  bool feeding = false, again = false;
  std::array<unsigned char, ChunkBytes> chunk{};
};

// Handles start far from small numbers, so a stray one finds nothing.
platcommon::HandleRegistry<Device> g_devices{0x4B000};

// Sends the transport everything there is to pull, then tells the source what has played.
void Feed(drv::AudioDevice handle) {
  Device* d = g_devices.Find(handle);
  if (!d) return;
  if (d->feeding) {
    d->again = true;
    return;
  }
  d->feeding = true;
  do {
    d->again = false;
    for (;;) {
      const std::uint32_t n = d->source->Pull(d->chunk.data(), ChunkBytes);
      if (n == 0) break;
      d->unreported += n;
      d->transport->Post(d->handle, d->chunk.data(), n, d->generation);
    }
    d->source->Played(std::exchange(d->played, 0));
  } while (d->again);
  d->feeding = false;
}

}  // namespace

namespace webplat {

AudioTransport* SetAudioTransport(AudioTransport* transport) {
  AudioTransport* previous = g_transport;
  g_transport = transport ? transport : &g_pageTransport;
  return previous;
}

void BufferReported(drv::AudioDevice device, std::uint32_t generation, std::uint32_t bytes) {
  Device* d = g_devices.Find(device);
  if (!d || generation != d->generation) return;
  bytes = std::min(bytes, d->unreported);
  d->unreported -= bytes;
  d->played += bytes;
  Feed(device);
}

drv::AudioDevice WebDriver::OpenAudio(const drv::AudioFormat& format, drv::AudioSource* source) {
  if (!source || format.sampleRate == 0 || format.channels < 1 || format.channels > 2) return 0;
  auto made = std::make_unique<Device>();
  made->transport = g_transport;
  made->source = source;
  // The transport is told the handle, so it is given first; one that fails is not used again.
  Device& d = g_devices.Add(std::move(made));
  if (!d.transport->Open(d.handle, format)) {
    g_devices.Remove(d.handle);
    return 0;
  }
  return d.handle;
}

// Pulled at once: the transport copies, and the page has one thread.
void WebDriver::AudioQueued(drv::AudioDevice device) { Feed(device); }

// What the worklet reports from before this moment no longer counts. Reports run only
// between the program's steps, so none is running when this returns.
void WebDriver::ResetAudio(drv::AudioDevice device) {
  Device* d = g_devices.Find(device);
  if (!d) return;
  ++d->generation;
  d->unreported = d->played = 0;
  d->transport->Reset(d->handle);
}

// The page lets go of its audio context in the background; nothing here waits.
void WebDriver::CloseAudio(drv::AudioDevice device) {
  Device* d = g_devices.Find(device);
  if (!d) return;
  d->transport->Close(d->handle);
  g_devices.Remove(device);
}

int WebDriver::AudioDevicesReleasing() { return 0; }

}  // namespace webplat

// Called by the page: the worklet has played the oldest chunk of that generation, of that
// many samples, or the transport holds it in its cover (see page.js).
extern "C" EMSCRIPTEN_KEEPALIVE void kalvern_web_audio_played(int handle, int generation, int samples) {
  webplat::BufferReported(static_cast<drv::AudioDevice>(handle), static_cast<std::uint32_t>(generation),
                          static_cast<std::uint32_t>(samples) * 2);
}
