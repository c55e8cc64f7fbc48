// The wave-out service over winmm.
//
// winmm calls our function on a thread of its own when a buffer has played, and under
// wine also on the caller's thread, inside waveOutReset, for each buffer the reset hands
// back. From that callback a program may call almost nothing of the system, and no other
// wave function ("will cause deadlock"), so it only puts the header on a ring and wakes
// the device's delivery thread, which passes it to the client in order. The client may
// then refill and write the buffer again from there.
//
// Reset waits until every buffer written before it has been delivered, and close refuses
// while any is queued, then ends the delivery thread, waiting for a callback in progress:
// once close has returned no client call runs or follows, whichever thread winmm used
// for the hand-backs.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/win_api.h"

static_assert(sizeof(WAVEHDR) == w32::WaveHeaderBytes);
static_assert(offsetof(WAVEHDR, dwFlags) == 24 && offsetof(WAVEHDR, lpNext) == 32);
static_assert(offsetof(WAVEFORMATEX, cbSize) == 16);

namespace {

// More buffers than the ring holds cannot be out at once; the game uses four.
constexpr unsigned RingSize = 64;

struct Device {
  HWAVEOUT wave = nullptr;
  w32::WaveProc callback = nullptr;
  std::uintptr_t instance = 0;

  // Guards the ring and the counts; taken in winmm's callback, held only briefly.
  CRITICAL_SECTION lock;
  WAVEHDR* ring[RingSize] = {};
  unsigned head = 0, count = 0;
  std::int64_t written = 0;    // successful writes
  std::int64_t handed = 0;     // done notifications given to the client
  std::int64_t delivered = 0;  // ... and the client has returned from
  bool stopping = false;

  HANDLE wake = nullptr;       // auto-reset: the ring has headers, or stopping
  HANDLE delivery = nullptr;   // auto-reset: one more delivery finished
  HANDLE thread = nullptr;
  DWORD threadId = 0;

  Device() { InitializeCriticalSection(&lock); }
  ~Device() {
    if (wake) CloseHandle(wake);
    if (delivery) CloseHandle(delivery);
    if (thread) CloseHandle(thread);
    DeleteCriticalSection(&lock);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  std::uintptr_t Handle() const { return reinterpret_cast<std::uintptr_t>(this); }
};

struct Locked {
  CRITICAL_SECTION& cs;
  explicit Locked(CRITICAL_SECTION& c) : cs(c) { EnterCriticalSection(&cs); }
  ~Locked() { LeaveCriticalSection(&cs); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// Open devices, so a handle is checked before use. Touched only by the client's calls,
// never from winmm's callback.
std::mutex g_registryLock;
std::vector<std::unique_ptr<Device>> g_registry;

Device* Find(std::uintptr_t h) {
  for (auto& d : g_registry)
    if (d->Handle() == h) return d.get();
  return nullptr;
}

void CALLBACK WinmmCallback(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  auto* d = reinterpret_cast<Device*>(instance);
  if (msg == WOM_DONE) {
    // Signalled inside the lock: once the delivery thread can see the header, this
    // callback touches the device no more, so a close that follows may free it.
    Locked l(d->lock);
    if (d->count < RingSize) {
      d->ring[(d->head + d->count) % RingSize] = reinterpret_cast<WAVEHDR*>(param1);
      ++d->count;
    }
    SetEvent(d->wake);
  } else if (msg == WOM_OPEN) {
    // An announcement only; the client's callback does nothing with it that winmm forbids.
    d->callback(d->Handle(), msg, d->instance, 0, 0);
  }
  // WOM_CLOSE is passed on by WaveClose itself, once the last delivery has finished.
}

DWORD WINAPI DeliveryThread(LPVOID param) {
  auto* d = static_cast<Device*>(param);
  for (;;) {
    WaitForSingleObject(d->wake, INFINITE);
    for (;;) {
      WAVEHDR* h = nullptr;
      {
        Locked l(d->lock);
        if (d->count == 0) {
          if (d->stopping) return 0;
          break;
        }
        h = d->ring[d->head];
        d->head = (d->head + 1) % RingSize;
        --d->count;
        ++d->handed;
      }
      d->callback(d->Handle(), WOM_DONE, d->instance, reinterpret_cast<std::uintptr_t>(h), 0);
      {
        Locked l(d->lock);
        ++d->delivered;
      }
      SetEvent(d->delivery);
    }
  }
}

}  // namespace

namespace w32 {

std::uint32_t WaveOpen(std::uintptr_t& device, const void* format, WaveProc callback,
                       std::uintptr_t instance) {
  device = 0;
  auto d = std::make_unique<Device>();
  d->callback = callback;
  d->instance = instance;
  d->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  d->delivery = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!d->wake || !d->delivery) return MMSYSERR_NOMEM;
  const MMRESULT r =
      waveOutOpen(&d->wave, WAVE_MAPPER, static_cast<const WAVEFORMATEX*>(format),
                  reinterpret_cast<DWORD_PTR>(&WinmmCallback), reinterpret_cast<DWORD_PTR>(d.get()),
                  CALLBACK_FUNCTION);
  if (r != MMSYSERR_NOERROR) return r;
  d->thread = CreateThread(nullptr, 0, DeliveryThread, d.get(), 0, &d->threadId);
  if (!d->thread) {
    waveOutClose(d->wave);
    return MMSYSERR_NOMEM;
  }
  // Finished buffers must be refilled within a few tens of milliseconds.
  SetThreadPriority(d->thread, THREAD_PRIORITY_TIME_CRITICAL);
  device = d->Handle();
  std::lock_guard<std::mutex> reg(g_registryLock);
  g_registry.push_back(std::move(d));
  return MMSYSERR_NOERROR;
}

std::uint32_t WavePrepare(std::uintptr_t device, void* header) {
  std::lock_guard<std::mutex> reg(g_registryLock);
  Device* d = Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  return waveOutPrepareHeader(d->wave, static_cast<WAVEHDR*>(header), sizeof(WAVEHDR));
}

std::uint32_t WaveUnprepare(std::uintptr_t device, void* header) {
  std::lock_guard<std::mutex> reg(g_registryLock);
  Device* d = Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  return waveOutUnprepareHeader(d->wave, static_cast<WAVEHDR*>(header), sizeof(WAVEHDR));
}

std::uint32_t WaveWrite(std::uintptr_t device, void* header) {
  Device* d = nullptr;
  {
    std::lock_guard<std::mutex> reg(g_registryLock);
    d = Find(device);
  }
  // A device is freed only by close, which refuses while buffers are out, and a client
  // writes from its own callback or from the thread that would close: d stays valid here.
  if (!d) return MMSYSERR_INVALHANDLE;
  {
    Locked l(d->lock);
    if (d->stopping) return MMSYSERR_INVALHANDLE;
    if (d->written - d->delivered >= static_cast<std::int64_t>(RingSize)) return MMSYSERR_NOMEM;
  }
  const MMRESULT r = waveOutWrite(d->wave, static_cast<WAVEHDR*>(header), sizeof(WAVEHDR));
  if (r == MMSYSERR_NOERROR) {
    Locked l(d->lock);
    ++d->written;
  }
  return r;
}

std::uint32_t WaveReset(std::uintptr_t device) {
  Device* d = nullptr;
  {
    std::lock_guard<std::mutex> reg(g_registryLock);
    d = Find(device);
  }
  if (!d) return MMSYSERR_INVALHANDLE;
  std::int64_t target = 0;
  {
    Locked l(d->lock);
    target = d->written;
  }
  const MMRESULT r = waveOutReset(d->wave);
  // A client resetting from its own callback cannot wait for itself.
  if (GetCurrentThreadId() == d->threadId) return r;
  for (;;) {
    {
      Locked l(d->lock);
      if (d->delivered >= target) break;
    }
    WaitForSingleObject(d->delivery, INFINITE);
  }
  return r;
}

std::uint32_t WaveClose(std::uintptr_t device) {
  Device* d = nullptr;
  {
    std::lock_guard<std::mutex> reg(g_registryLock);
    d = Find(device);
    if (!d) return MMSYSERR_INVALHANDLE;
    Locked l(d->lock);
    // Queued at winmm or waiting on the ring. A buffer in the client's hands is done:
    // closing waits for that callback below instead.
    if (d->written > d->handed) return WAVERR_STILLPLAYING;
  }
  const MMRESULT r = waveOutClose(d->wave);
  if (r != MMSYSERR_NOERROR) return r;
  {
    Locked l(d->lock);
    d->stopping = true;
  }
  SetEvent(d->wake);
  if (GetCurrentThreadId() != d->threadId) WaitForSingleObject(d->thread, INFINITE);
  const WaveProc callback = d->callback;
  const std::uintptr_t instance = d->instance;
  {
    std::lock_guard<std::mutex> reg(g_registryLock);
    std::erase_if(g_registry, [d](const std::unique_ptr<Device>& p) { return p.get() == d; });
  }
  callback(device, WOM_CLOSE, instance, 0, 0);
  return MMSYSERR_NOERROR;
}

int WaveDevicesOpen() {
  std::lock_guard<std::mutex> reg(g_registryLock);
  return static_cast<int>(g_registry.size());
}

int WaveBuffersOut(std::uintptr_t device) {
  std::lock_guard<std::mutex> reg(g_registryLock);
  Device* d = Find(device);
  if (!d) return -1;
  Locked l(d->lock);
  // A buffer in the client's hands (being refilled) is not queued.
  return static_cast<int>(d->written - d->handed);
}

}  // namespace w32
