// The wave-out service over the driver's audio slot. This is the one queue of sound
// buffers: the headers written, their flags, the checks and the hand-backs are kept here,
// and the driver only pulls the next bytes from it on its device's thread and says how
// many have played. A buffer comes back through the game's callback with no lock of ours
// held, so the callback may write it again at once.
//
// One lock guards every device and the list of them: an operation finds its device and
// changes it in one step, and a device is only freed under it, so nothing touches a freed
// one. A buffer of the game's takes it three times: its write, the pull of its bytes and
// the report that they played.
#include "platform/waveout.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/common/registry.h"
#include "platform/driver.h"

namespace {

std::mutex g_lock;

struct Device final : drv::AudioSource {
  HWAVEOUT handle = 0;
  drv::AudioDevice Output = 0;
  TWaveOutProc Callback = nullptr;
  std::uintptr_t Instance = 0;

  // Everything below is guarded by g_lock, and so is every header from its write until it
  // is handed back; while it carries WHDR_INQUEUE the client leaves it alone.
  WAVEHDR* Head = nullptr;  // the queue, linked through lpNext, in play order
  WAVEHDR* Tail = nullptr;
  int Queued = 0;
  // The next byte to pull: PullOffset into PullAt, null once everything queued is pulled.
  // The bytes from PlayedOffset into Head up to there are at the device.
  WAVEHDR* PullAt = nullptr;
  std::uint32_t PullOffset = 0;
  std::uint32_t PlayedOffset = 0;
  bool Closing = false;
  // While a reset runs nothing is pulled or handed back by a report; buffers written
  // meanwhile are queued behind LastBeforeReset and pulled once it is done.
  bool Resetting = false;
  WAVEHDR* LastBeforeReset = nullptr;

  void Push(WAVEHDR* h) {
    h->lpNext = nullptr;
    h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    if (Tail) Tail->lpNext = h; else Head = h;
    Tail = h;
    if (!PullAt) {
      PullAt = h;
      PullOffset = 0;
    }
    ++Queued;
  }

  std::uint32_t Pull(void* out, std::uint32_t bytes) override {
    auto* to = static_cast<char*>(out);
    std::uint32_t n = 0;
    std::lock_guard<std::mutex> lock(g_lock);
    if (Resetting || Closing) return 0;
    while (PullAt) {
      // A buffer used up is passed at once, so an empty one is passed as soon as it is reached.
      if (PullOffset == PullAt->dwBufferLength) {
        PullAt = PullAt->lpNext;
        PullOffset = 0;
        continue;
      }
      if (n == bytes) break;
      const std::uint32_t k = std::min(bytes - n, PullAt->dwBufferLength - PullOffset);
      std::memcpy(to + n, PullAt->lpData + PullOffset, k);
      n += k;
      PullOffset += k;
    }
    return n;
  }

  void Played(std::uint32_t bytes) override {
    // Those handed back, oldest first, linked through lpNext while still marked queued.
    WAVEHDR* first = nullptr;
    WAVEHDR* last = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_lock);
      if (Resetting || Closing) return;  // the reset, or nobody, hands them back
      // Only buffers the pulls have passed can be done; the one being pulled is not yet.
      while (Head && Head != PullAt) {
        const std::uint32_t rest = Head->dwBufferLength - PlayedOffset;
        if (rest > bytes) break;
        bytes -= rest;
        PlayedOffset = 0;
        WAVEHDR* h = Head;
        Head = h->lpNext;
        if (!Head) Tail = nullptr;
        --Queued;
        h->lpNext = nullptr;
        if (last) last->lpNext = h; else first = h;
        last = h;
      }
      if (Head) PlayedOffset = std::min(PlayedOffset + bytes, Head->dwBufferLength);
    }
    HandBack(handle, first);
  }

  // Marks each header of a chain done and hands it back; the chain is ours until then.
  void HandBack(HWAVEOUT hwo, WAVEHDR* chain) {
    while (chain) {
      WAVEHDR* next = chain->lpNext;  // read while the header is still ours
      chain->dwFlags = (chain->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
      Callback(hwo, MM_WOM_DONE, Instance, reinterpret_cast<std::uintptr_t>(chain), 0);
      chain = next;
    }
  }
};

// Every open device, owned here, so that a handle is checked before it is used. Handles
// start far from the small numbers a stray value would be. Under g_lock.
platcommon::HandleRegistry<Device> g_devices{0x4B000};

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
  // Nothing is queued yet, so the device's pulls find nothing until the device is listed.
  d->Output = drv::Active().OpenAudio(format, d.get());
  if (d->Output == 0) return MMSYSERR_NODRIVER;
  HWAVEOUT handle = 0;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    handle = g_devices.Add(std::move(d)).handle;
  }
  *phwo = handle;
  callback(handle, MM_WOM_OPEN, instance, 0, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_devices.Find(hwo)) return MMSYSERR_INVALHANDLE;
  if (!HeaderFits(pwh, cbwh) || (!pwh->lpData && pwh->dwBufferLength > 0)) return MMSYSERR_INVALPARAM;
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  pwh->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  drv::AudioDevice output = 0;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    Device* d = g_devices.Find(hwo);
    if (!d || d->Closing) return MMSYSERR_INVALHANDLE;
    if (!HeaderFits(pwh, cbwh) || (!pwh->lpData && pwh->dwBufferLength > 0)) return MMSYSERR_INVALPARAM;
    if (!(pwh->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    d->Push(pwh);
    if (d->Resetting) return MMSYSERR_NOERROR;  // the reset wakes the device when it is done
    output = d->Output;
  }
  // The device may be closed by now: its handle then finds nothing.
  drv::Active().AudioQueued(output);
  return MMSYSERR_NOERROR;
}

// The driver drops what it holds and lets a pull or report it had begun finish. Every
// buffer queued before the reset is then handed back here, on the caller's thread, in
// queue order; writes made meanwhile (from a callback on the device's thread) are pulled
// after it. Not to be called from the callback.
MMRESULT waveOutReset(HWAVEOUT hwo) {
  Device* d = nullptr;
  drv::AudioDevice output = 0;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    d = g_devices.Find(hwo);
    if (!d) return MMSYSERR_INVALHANDLE;
    if (d->Resetting) return MMSYSERR_NOERROR;  // another thread's reset has it in hand
    d->Resetting = true;  // close refuses meanwhile, so d stays
    d->LastBeforeReset = d->Tail;
    output = d->Output;
  }
  drv::Driver& driver = drv::Active();
  // No lock of ours is held: a report running now may write again, and is waited for.
  driver.ResetAudio(output);
  WAVEHDR* chain = nullptr;
  bool more = false;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    // Nothing was handed back since the reset began, so what was queued then still lies
    // at the front, up to LastBeforeReset, and comes off as one chain.
    if (WAVEHDR* last = d->LastBeforeReset) {
      chain = d->Head;
      d->Head = last->lpNext;
      last->lpNext = nullptr;
      if (!d->Head) d->Tail = nullptr;
      for (WAVEHDR* c = chain; c; c = c->lpNext) --d->Queued;
    }
    d->PullAt = d->Head;
    d->PullOffset = d->PlayedOffset = 0;
    d->LastBeforeReset = nullptr;
    d->Resetting = false;
    more = d->Head != nullptr;
  }
  d->HandBack(hwo, chain);
  if (more) driver.AudioQueued(output);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_devices.Find(hwo)) return MMSYSERR_INVALHANDLE;
  if (!HeaderFits(pwh, cbwh)) return MMSYSERR_INVALPARAM;
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  pwh->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT hwo) {
  std::unique_ptr<Device> owned;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    Device* d = g_devices.Find(hwo);
    if (!d || d->Closing) return MMSYSERR_INVALHANDLE;
    if (d->Queued > 0 || d->Resetting) return WAVERR_STILLPLAYING;
    d->Closing = true;  // pulls find nothing from here on
    owned = g_devices.Take(hwo);
  }
  // No pull or report runs or follows once this returns; no lock of ours is held, so a
  // callback still running may call into this service meanwhile.
  drv::Active().CloseAudio(owned->Output);
  owned->Callback(hwo, MM_WOM_CLOSE, owned->Instance, 0, 0);
  return MMSYSERR_NOERROR;
}

namespace platform_testing {
int OpenWaveOutDevices() {
  std::lock_guard<std::mutex> lock(g_lock);
  return static_cast<int>(g_devices.size());
}

int QueuedWaveOutBuffers(HWAVEOUT hwo) {
  std::lock_guard<std::mutex> lock(g_lock);
  Device* d = g_devices.Find(hwo);
  return d ? d->Queued : -1;
}

int ReleasingWaveOutDevices() { return drv::Active().AudioDevicesReleasing(); }
}  // namespace platform_testing
