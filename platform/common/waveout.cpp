// The wave-out service over the driver's audio transport. The queue of headers, their
// flags, the checks and the hand-backs are kept here; the driver only plays what is posted
// and reports each buffer played, in order, on its device's thread. A buffer it reports is
// handed back through the game's callback with no lock of ours held, so the callback may
// write it again at once.
#include "platform/waveout.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/driver.h"

namespace {

struct Device final : drv::AudioEvents {
  HWAVEOUT Handle = 0;
  drv::AudioDevice Output = 0;
  TWaveOutProc Callback = nullptr;
  std::uintptr_t Instance = 0;

  // Guards everything below and every header from its write until it is marked done;
  // while it carries WHDR_INQUEUE the client leaves it alone.
  std::mutex Lock;
  WAVEHDR* Head = nullptr;  // queue linked through lpNext, in play order
  WAVEHDR* Tail = nullptr;
  int Queued = 0;
  bool Closing = false;
  // While a reset runs, writes are queued but reach the driver only once it is done.
  bool Resetting = false;
  WAVEHDR* FirstHeld = nullptr;

  void Push(WAVEHDR* h) {
    h->lpNext = nullptr;
    h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    if (Tail) Tail->lpNext = h; else Head = h;
    Tail = h;
    ++Queued;
  }

  // The driver's report: the oldest buffer posted has played.
  void BufferPlayed() override {
    WAVEHDR* h = nullptr;
    {
      std::lock_guard<std::mutex> lock(Lock);
      h = Head;
      if (h) {
        Head = h->lpNext;
        if (!Head) Tail = nullptr;
        --Queued;
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
      }
    }
    if (h) Callback(Handle, MM_WOM_DONE, Instance, reinterpret_cast<std::uintptr_t>(h), 0);
  }
};

// Every open device, owned here, so that a handle is checked before it is used. Handles
// count up from a base far from the small numbers a stray value would be, and are never
// reused, so a stale one finds nothing. A device is only freed under this lock, and every
// operation on a handle runs under it, so no operation touches a freed device.
std::mutex g_registryLock;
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

bool FormatPlayable(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec > 0 &&
         f.nSamplesPerSec <= 192000 && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

}  // namespace

// Checked as the desktop checks them: the arguments, then the device, then the format.
MMRESULT waveOutOpen(HWAVEOUT* phwo, std::uint32_t uDeviceID, const WAVEFORMATEX* pwfx,
                     TWaveOutProc callback, std::uintptr_t instance, std::uint32_t fdwOpen) {
  if (phwo) *phwo = 0;
  if (!phwo || !pwfx || !callback || fdwOpen != CALLBACK_FUNCTION) return MMSYSERR_INVALPARAM;
  if (uDeviceID != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
  if (!FormatPlayable(*pwfx)) return WAVERR_BADFORMAT;
  auto d = std::make_unique<Device>();
  d->Callback = callback;
  d->Instance = instance;
  const drv::AudioFormat format{pwfx->nSamplesPerSec, pwfx->nChannels, pwfx->wBitsPerSample};
  d->Output = drv::Active().OpenAudio(format, d.get());
  if (d->Output == 0) return MMSYSERR_NODRIVER;
  HWAVEOUT handle = 0;
  {
    std::lock_guard<std::mutex> reg(g_registryLock);
    handle = d->Handle = ++g_lastHandle;
    g_devices.push_back(std::move(d));
  }
  *phwo = handle;
  callback(handle, MM_WOM_OPEN, instance, 0, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  std::lock_guard<std::mutex> reg(g_registryLock);
  Device* d = Find(hwo);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!HeaderFits(pwh, cbwh) || (!pwh->lpData && pwh->dwBufferLength > 0)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->Lock);
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  pwh->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  std::lock_guard<std::mutex> reg(g_registryLock);
  Device* d = Find(hwo);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!HeaderFits(pwh, cbwh) || (!pwh->lpData && pwh->dwBufferLength > 0)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->Lock);
  if (d->Closing) return MMSYSERR_INVALHANDLE;
  if (!(pwh->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  d->Push(pwh);
  if (d->Resetting) {
    if (!d->FirstHeld) d->FirstHeld = pwh;
  } else {
    drv::Active().PostAudio(d->Output, pwh->lpData, pwh->dwBufferLength);
  }
  return MMSYSERR_NOERROR;
}

// The driver drops what it has not yet played, and lets a report it had begun finish.
// Every other buffer queued before the reset is handed back here, on the caller's thread,
// in queue order; writes made meanwhile (from a callback on the device's thread) reach the
// driver after it. Not to be called from the callback.
MMRESULT waveOutReset(HWAVEOUT hwo) {
  Device* d = nullptr;
  WAVEHDR* lastBefore = nullptr;
  {
    std::lock_guard<std::mutex> reg(g_registryLock);
    d = Find(hwo);
    if (!d) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lock(d->Lock);
    if (d->Resetting) return MMSYSERR_NOERROR;  // another thread's reset has it in hand
    d->Resetting = true;  // close refuses meanwhile, so d stays
    lastBefore = d->Tail;
  }
  drv::Driver& driver = drv::Active();
  // No lock of ours is held: a report running now may write again, and is waited for.
  driver.ResetAudio(d->Output);
  WAVEHDR* chain = nullptr;
  TWaveOutProc callback = nullptr;
  std::uintptr_t instance = 0;
  {
    std::lock_guard<std::mutex> lock(d->Lock);
    // What is left from before the reset lies at the front, up to lastBefore, and will
    // never be reported: it comes off as one chain.
    if (d->Head && d->Head != d->FirstHeld) {
      chain = d->Head;
      d->Head = lastBefore->lpNext;
      lastBefore->lpNext = nullptr;
      if (!d->Head) d->Tail = nullptr;
      for (WAVEHDR* c = chain; c; c = c->lpNext) --d->Queued;
    }
    for (WAVEHDR* held = d->FirstHeld; held; held = held->lpNext)
      driver.PostAudio(d->Output, held->lpData, held->dwBufferLength);
    d->FirstHeld = nullptr;
    d->Resetting = false;
    callback = d->Callback;
    instance = d->Instance;
  }
  while (chain) {
    WAVEHDR* next = chain->lpNext;  // read while the header is still ours
    chain->dwFlags = (chain->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    callback(hwo, MM_WOM_DONE, instance, reinterpret_cast<std::uintptr_t>(chain), 0);
    chain = next;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  std::lock_guard<std::mutex> reg(g_registryLock);
  Device* d = Find(hwo);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!HeaderFits(pwh, cbwh)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->Lock);
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  pwh->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT hwo) {
  std::unique_ptr<Device> owned;
  {
    std::lock_guard<std::mutex> reg(g_registryLock);
    Device* d = Find(hwo);
    if (!d) return MMSYSERR_INVALHANDLE;
    {
      std::lock_guard<std::mutex> lock(d->Lock);
      if (d->Closing) return MMSYSERR_INVALHANDLE;
      if (d->Queued > 0 || d->Resetting) return WAVERR_STILLPLAYING;
      d->Closing = true;
    }
    auto it = std::find_if(g_devices.begin(), g_devices.end(),
                           [d](const std::unique_ptr<Device>& p) { return p.get() == d; });
    owned = std::move(*it);
    g_devices.erase(it);
  }
  // No report runs or follows once this returns; none of our locks is held, so a callback
  // still running may call into this service meanwhile.
  drv::Active().CloseAudio(owned->Output);
  owned->Callback(hwo, MM_WOM_CLOSE, owned->Instance, 0, 0);
  return MMSYSERR_NOERROR;
}

namespace platform_testing {
int OpenWaveOutDevices() {
  std::lock_guard<std::mutex> reg(g_registryLock);
  return static_cast<int>(g_devices.size());
}

int QueuedWaveOutBuffers(HWAVEOUT hwo) {
  std::lock_guard<std::mutex> reg(g_registryLock);
  Device* d = Find(hwo);
  if (!d) return -1;
  std::lock_guard<std::mutex> lock(d->Lock);
  return d->Queued;
}

int ReleasingWaveOutDevices() { return drv::Active().AudioDevicesReleasing(); }
}  // namespace platform_testing
