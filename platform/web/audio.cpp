// Sound in a page: each device is an AudioWorklet (page.js) that plays copies of the
// buffers posted to it back to back. Its reports arrive as page events between the
// program's own steps, so BufferPlayed runs on the main thread and may post again at once.
#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <vector>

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

struct Device {
  drv::AudioDevice handle = 0;
  webplat::AudioTransport* transport = nullptr;
  drv::AudioEvents* events = nullptr;
  std::uint32_t generation = 0;  // renewed by every reset
  int unreported = 0;            // posted in this generation and not yet reported
};

// Handles count up from a base far from small numbers and are never reused, so a stale
// one finds nothing.
std::vector<std::unique_ptr<Device>> g_devices;
drv::AudioDevice g_lastHandle = 0x4B000;

Device* Find(drv::AudioDevice handle) {
  for (auto& d : g_devices)
    if (d->handle == handle) return d.get();
  return nullptr;
}

}  // namespace

namespace webplat {

AudioTransport* SetAudioTransport(AudioTransport* transport) {
  AudioTransport* previous = g_transport;
  g_transport = transport ? transport : &g_pageTransport;
  return previous;
}

void BufferReported(drv::AudioDevice device, std::uint32_t generation) {
  Device* d = Find(device);
  if (!d || generation != d->generation || d->unreported == 0) return;
  --d->unreported;
  d->events->BufferPlayed();
}

drv::AudioDevice WebDriver::OpenAudio(const drv::AudioFormat& format, drv::AudioEvents* events) {
  if (!events || format.sampleRate == 0 || format.channels < 1 || format.channels > 2) return 0;
  auto d = std::make_unique<Device>();
  d->handle = ++g_lastHandle;
  d->transport = g_transport;
  d->events = events;
  if (!d->transport->Open(d->handle, format)) return 0;
  const drv::AudioDevice handle = d->handle;
  g_devices.push_back(std::move(d));
  return handle;
}

// The transport copies the bytes at once, so they are the caller's again on return.
void WebDriver::PostAudio(drv::AudioDevice device, const void* data, std::uint32_t bytes) {
  Device* d = Find(device);
  if (!d) return;
  ++d->unreported;
  d->transport->Post(d->handle, data, bytes, d->generation);
}

// What the worklet reports from before this moment no longer counts. Reports run only
// between the program's steps, so none is running when this returns.
void WebDriver::ResetAudio(drv::AudioDevice device) {
  Device* d = Find(device);
  if (!d) return;
  ++d->generation;
  d->unreported = 0;
  d->transport->Reset(d->handle);
}

// The page lets go of its audio context in the background; nothing here waits.
void WebDriver::CloseAudio(drv::AudioDevice device) {
  Device* d = Find(device);
  if (!d) return;
  d->transport->Close(d->handle);
  std::erase_if(g_devices, [device](const std::unique_ptr<Device>& p) { return p->handle == device; });
}

int WebDriver::AudioDevicesReleasing() { return 0; }

}  // namespace webplat

// Called by the page: the worklet has played the oldest buffer of that generation, or the
// transport holds it in its cover (see page.js).
extern "C" EMSCRIPTEN_KEEPALIVE void kalvern_web_audio_played(int handle, int generation) {
  webplat::BufferReported(static_cast<drv::AudioDevice>(handle), static_cast<std::uint32_t>(generation));
}
