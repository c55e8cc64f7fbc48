// The wave-out service in a browser page. The queue of headers is kept here, in the
// program's one thread; its far end (the page's AudioWorklet, see audio_transport.h) plays
// copies of the buffers back to back and reports each one played. That report arrives as
// a page event between the program's own steps, and the buffer's header is handed back
// through the game's callback there, so the callback may write it again at once.
#include "platform/waveout.h"

#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/web/audio_transport.h"
#include "platform/web/web_internal.h"

namespace {

EM_JS(int, kw_audio_open, (int handle, int rate, int channels), {
  return KalvernPage.audioOpen(handle, rate, channels);
});
EM_JS(void, kw_audio_post, (int handle, const void* data, int samples, int generation), {
  KalvernPage.audioPost(handle, data, samples, generation);
});
EM_JS(void, kw_audio_reset, (int handle), { KalvernPage.audioReset(handle); });
EM_JS(void, kw_audio_close, (int handle), { KalvernPage.audioClose(handle); });

// The page's AudioWorklet.
class TPageTransport final : public webplat::TAudioTransport {
 public:
  bool Open(HWAVEOUT device, const WAVEFORMATEX& format) override {
    return webplat::PageAvailable() && format.wBitsPerSample == 16 &&
           kw_audio_open(Id(device), static_cast<int>(format.nSamplesPerSec), format.nChannels) != 0;
  }
  void Post(HWAVEOUT device, const void* data, std::uint32_t bytes, std::uint32_t generation) override {
    kw_audio_post(Id(device), data, static_cast<int>(bytes / 2), static_cast<int>(generation));
  }
  void Reset(HWAVEOUT device) override { kw_audio_reset(Id(device)); }
  void Close(HWAVEOUT device) override { kw_audio_close(Id(device)); }

 private:
  static int Id(HWAVEOUT device) { return static_cast<int>(device); }
};

TPageTransport g_pageTransport;
webplat::TAudioTransport* g_transport = &g_pageTransport;

struct Device {
  HWAVEOUT Handle = 0;
  webplat::TAudioTransport* Transport = nullptr;
  TWaveOutProc Callback = nullptr;
  std::uintptr_t Instance = 0;
  std::uint32_t Generation = 0;  // renewed by every reset
  WAVEHDR* Head = nullptr;       // queue linked through lpNext, in play order
  WAVEHDR* Tail = nullptr;
  int Queued = 0;
  bool Closing = false;

  void Push(WAVEHDR* h) {
    h->lpNext = nullptr;
    h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    if (Tail) Tail->lpNext = h; else Head = h;
    Tail = h;
    ++Queued;
  }

  // Takes the head off the queue and marks it done: from here on it is the client's.
  WAVEHDR* PopHead() {
    WAVEHDR* h = Head;
    Head = h->lpNext;
    if (!Head) Tail = nullptr;
    --Queued;
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    return h;
  }
};

// Every open device, owned here, so that a handle is checked before it is used. Handles
// count up from a base far from the small numbers a stray value would be, and are never
// reused, so a stale one finds nothing.
std::vector<std::unique_ptr<Device>> g_devices;
HWAVEOUT g_lastHandle = 0x4B000;

Device* Find(HWAVEOUT hwo) {
  for (auto& d : g_devices)
    if (d->Handle == hwo) return d.get();
  return nullptr;
}

bool HeaderFits(const WAVEHDR* pwh, std::uint32_t cbwh) {
  return pwh != nullptr && cbwh >= sizeof(WAVEHDR);
}

}  // namespace

namespace webplat {

TAudioTransport* SetAudioTransport(TAudioTransport* transport) {
  TAudioTransport* previous = g_transport;
  g_transport = transport ? transport : &g_pageTransport;
  return previous;
}

void AudioBufferPlayed(HWAVEOUT device, std::uint32_t generation) {
  Device* d = Find(device);
  if (!d || generation != d->Generation || !d->Head) return;
  WAVEHDR* h = d->PopHead();
  d->Callback(d->Handle, MM_WOM_DONE, d->Instance, reinterpret_cast<std::uintptr_t>(h), 0);
}

}  // namespace webplat

// Called by the page: the worklet has played the oldest buffer of that generation.
extern "C" EMSCRIPTEN_KEEPALIVE void kalvern_web_audio_played(int handle, int generation) {
  webplat::AudioBufferPlayed(static_cast<HWAVEOUT>(handle), static_cast<std::uint32_t>(generation));
}

MMRESULT waveOutOpen(HWAVEOUT* phwo, std::uint32_t uDeviceID, const WAVEFORMATEX* pwfx,
                     TWaveOutProc callback, std::uintptr_t instance, std::uint32_t fdwOpen) {
  if (phwo == nullptr) return MMSYSERR_INVALPARAM;
  *phwo = 0;
  if (uDeviceID != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
  if (callback == nullptr || (fdwOpen & CALLBACK_FUNCTION) != CALLBACK_FUNCTION) return MMSYSERR_INVALPARAM;
  if (pwfx == nullptr || pwfx->wFormatTag != WAVE_FORMAT_PCM || pwfx->nChannels < 1 ||
      pwfx->nChannels > 2 || (pwfx->wBitsPerSample != 8 && pwfx->wBitsPerSample != 16) ||
      pwfx->nSamplesPerSec == 0)
    return WAVERR_BADFORMAT;
  auto d = std::make_unique<Device>();
  d->Handle = ++g_lastHandle;
  d->Transport = g_transport;
  d->Callback = callback;
  d->Instance = instance;
  if (!d->Transport->Open(d->Handle, *pwfx)) return MMSYSERR_NODRIVER;
  const HWAVEOUT handle = d->Handle;
  g_devices.push_back(std::move(d));
  *phwo = handle;
  callback(handle, MM_WOM_OPEN, instance, 0, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  if (!Find(hwo)) return MMSYSERR_INVALHANDLE;
  if (!HeaderFits(pwh, cbwh)) return MMSYSERR_INVALPARAM;
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  pwh->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  Device* d = Find(hwo);
  if (!d || d->Closing) return MMSYSERR_INVALHANDLE;
  if (!HeaderFits(pwh, cbwh) || pwh->lpData == nullptr) return MMSYSERR_INVALPARAM;
  if (!(pwh->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  d->Push(pwh);
  d->Transport->Post(d->Handle, pwh->lpData, pwh->dwBufferLength, d->Generation);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT hwo) {
  Device* d = Find(hwo);
  if (!d) return MMSYSERR_INVALHANDLE;
  ++d->Generation;  // what the far end reports from before this moment no longer counts
  d->Transport->Reset(d->Handle);
  // Taken off as one chain first, so a callback that writes again queues behind it.
  WAVEHDR* chain = d->Head;
  d->Head = d->Tail = nullptr;
  d->Queued = 0;
  const TWaveOutProc callback = d->Callback;
  const std::uintptr_t instance = d->Instance;
  while (chain) {
    WAVEHDR* next = chain->lpNext;  // read while the header is still ours
    chain->dwFlags = (chain->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    callback(hwo, MM_WOM_DONE, instance, reinterpret_cast<std::uintptr_t>(chain), 0);
    chain = next;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  if (!Find(hwo)) return MMSYSERR_INVALHANDLE;
  if (!HeaderFits(pwh, cbwh)) return MMSYSERR_INVALPARAM;
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  pwh->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT hwo) {
  Device* d = Find(hwo);
  if (!d || d->Closing) return MMSYSERR_INVALHANDLE;
  if (d->Queued > 0) return WAVERR_STILLPLAYING;
  d->Closing = true;
  d->Transport->Close(d->Handle);
  const TWaveOutProc callback = d->Callback;
  const std::uintptr_t instance = d->Instance;
  std::erase_if(g_devices, [hwo](const std::unique_ptr<Device>& p) { return p->Handle == hwo; });
  callback(hwo, MM_WOM_CLOSE, instance, 0, 0);
  return MMSYSERR_NOERROR;
}

namespace platform_testing {
int OpenWaveOutDevices() { return static_cast<int>(g_devices.size()); }

int QueuedWaveOutBuffers(HWAVEOUT hwo) {
  const Device* d = Find(hwo);
  return d ? d->Queued : -1;
}
}  // namespace platform_testing
