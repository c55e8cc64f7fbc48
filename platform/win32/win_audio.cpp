// The audio transport over winmm.
//
// Each device has a fixed pool of WAVEHDRs with storage of their own, prepared once at
// open: a posted buffer is copied into them a chunk at a time, so posting allocates
// nothing and any length goes. winmm calls our function when a header has played, on a
// thread of its own (under wine also on the caller's thread, inside waveOutReset), and
// from there a program may call almost nothing of the system and no wave function ("will
// cause deadlock"): it only rings the header back to the device's delivery thread. That
// thread frees the header, feeds the next chunk, and reports each posted buffer whose
// chunks have all played, in posting order.
//
// Two locks: the ring's, the only one winmm's callback takes, never held across a call
// into winmm; and the feed's, which covers the posted buffers and every waveOutWrite and
// waveOutReset, so a reset can never race a chunk being copied or written.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/win_api.h"

namespace {

// 16 headers of 4 KiB: about 1.5 s of the game's sound in flight; the game posts
// buffers of 1 KiB, one header each.
constexpr unsigned PoolHeaders = 16;
constexpr DWORD ChunkBytes = 4096;  // a multiple of every block size (1, 2 or 4 bytes)
// Buffers posted and not yet reported; the game keeps four out. More than this at once
// are dropped unplayed and never reported.
constexpr unsigned MaxPosts = 64;
// How long a close waits for the system to let go of the device before leaving that to a
// thread of its own.
constexpr DWORD CloseWaitMs = 500;

struct Lock {
  CRITICAL_SECTION cs;
  Lock() { InitializeCriticalSection(&cs); }
  ~Lock() { DeleteCriticalSection(&cs); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

struct Locked {
  Lock& lock;
  explicit Locked(Lock& l) : lock(l) { EnterCriticalSection(&lock.cs); }
  ~Locked() { LeaveCriticalSection(&lock.cs); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE v) : h(v) {}
  ~Handle() {
    if (h) CloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

struct Posted {
  const unsigned char* data = nullptr;
  std::uint32_t bytes = 0, sent = 0;
  unsigned chunksOut = 0;  // written to winmm and not yet back
};

struct Device {
  HWAVEOUT wave = nullptr;
  drv::AudioEvents* events = nullptr;
  std::vector<char> storage = std::vector<char>(PoolHeaders * ChunkBytes);
  std::array<WAVEHDR, PoolHeaders> headers{};
  bool prepared = false;

  // Taken by winmm's callback: the headers it has handed back.
  Lock ringLock;
  std::array<unsigned, PoolHeaders> ring{};
  unsigned ringCount = 0;

  // The feed's lock, over everything below.
  Lock feedLock;
  std::array<Posted, MaxPosts> posts{};
  // Posts by sequence number: [begin, end) not yet reported, from feed on not all sent.
  std::uint64_t begin = 0, feed = 0, end = 0;
  // A reset starts a new generation; headers of an older one come back unreported.
  std::uint64_t generation = 0;
  std::array<bool, PoolHeaders> busy{};
  std::array<std::uint64_t, PoolHeaders> headerPost{}, headerGeneration{};
  unsigned reportsDue = 0;
  bool reporting = false;  // a BufferPlayed is running
  bool stopping = false;

  Handle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // auto-reset
  Handle reportEnded{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  Handle thread;

  Posted& Post(std::uint64_t seq) { return posts[seq % MaxPosts]; }

  // Copies the next chunks into free headers and writes them. Under the feed's lock.
  void Feed() {
    unsigned i = 0;
    while (feed < end) {
      Posted& p = Post(feed);
      if (p.sent == p.bytes) {
        ++feed;
        continue;
      }
      while (i < PoolHeaders && busy[i]) ++i;
      if (i == PoolHeaders) break;
      WAVEHDR& h = headers[i];
      const DWORD n = std::min<DWORD>(ChunkBytes, p.bytes - p.sent);
      std::memcpy(h.lpData, p.data + p.sent, n);
      h.dwBufferLength = n;
      p.sent += n;
      // A chunk the device refuses counts as played.
      if (waveOutWrite(wave, &h, sizeof h) != MMSYSERR_NOERROR) continue;
      busy[i] = true;
      headerPost[i] = feed;
      headerGeneration[i] = generation;
      ++p.chunksOut;
    }
    // Posts whose every chunk is back are due for their report, oldest first.
    while (begin < feed && Post(begin).chunksOut == 0) {
      ++begin;
      ++reportsDue;
    }
  }

  // Drops every post not yet reported. Under the feed's lock.
  void Drop() {
    begin = feed = end;
    reportsDue = 0;
    ++generation;
  }
};

void CALLBACK WinmmCallback(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  if (msg != WOM_DONE) return;
  auto* d = reinterpret_cast<Device*>(instance);
  const auto* h = reinterpret_cast<const WAVEHDR*>(param1);
  // Signalled inside the lock: once the delivery thread can see the header this callback
  // touches the device no more.
  Locked l(d->ringLock);
  if (d->ringCount < PoolHeaders) d->ring[d->ringCount++] = static_cast<unsigned>(h->dwUser);
  SetEvent(d->wake.h);
}

DWORD WINAPI DeliveryThread(LPVOID param) {
  auto* d = static_cast<Device*>(param);
  for (;;) {
    WaitForSingleObject(d->wake.h, INFINITE);
    for (;;) {
      std::array<unsigned, PoolHeaders> back{};
      unsigned count = 0;
      {
        Locked l(d->ringLock);
        count = d->ringCount;
        std::copy_n(d->ring.begin(), count, back.begin());
        d->ringCount = 0;
      }
      {
        Locked l(d->feedLock);
        if (d->stopping) return 0;
        for (unsigned k = 0; k < count; ++k) {
          const unsigned i = back[k];
          d->busy[i] = false;
          if (d->headerGeneration[i] == d->generation) --d->Post(d->headerPost[i]).chunksOut;
        }
        d->Feed();
      }
      bool reported = false;
      for (;;) {
        {
          // One report at a time, so that a reset meanwhile cancels the rest.
          Locked l(d->feedLock);
          if (d->stopping || d->reportsDue == 0) break;
          --d->reportsDue;
          d->reporting = true;
        }
        d->events->BufferPlayed();
        {
          Locked l(d->feedLock);
          d->reporting = false;
        }
        SetEvent(d->reportEnded.h);
        reported = true;
      }
      if (count == 0 && !reported) break;
    }
  }
}

// Open devices, owned here until closed. Only the client's open and close touch it.
std::mutex g_registryLock;
std::vector<std::unique_ptr<Device>> g_devices;
std::atomic<int> g_releasing{0};

Device* Of(drv::AudioDevice d) { return reinterpret_cast<Device*>(d); }

// Lets the system go of a device whose delivery has ended, and frees it.
void Release(std::unique_ptr<Device> d) {
  if (d->thread.h) WaitForSingleObject(d->thread.h, INFINITE);
  waveOutReset(d->wave);
  if (d->prepared)
    for (WAVEHDR& h : d->headers) waveOutUnprepareHeader(d->wave, &h, sizeof h);
  waveOutClose(d->wave);
}

}  // namespace

namespace w32 {

drv::AudioDevice Win32Driver::OpenAudio(const drv::AudioFormat& format, drv::AudioEvents* events) {
  if (!events || format.sampleRate == 0 || (format.channels != 1 && format.channels != 2) ||
      (format.bitsPerSample != 8 && format.bitsPerSample != 16))
    return 0;
  auto d = std::make_unique<Device>();
  d->events = events;
  if (!d->wake.h || !d->reportEnded.h) return 0;
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = format.channels;
  f.nSamplesPerSec = format.sampleRate;
  f.wBitsPerSample = format.bitsPerSample;
  f.nBlockAlign = static_cast<WORD>(format.channels * format.bitsPerSample / 8);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  if (waveOutOpen(&d->wave, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&WinmmCallback),
                  reinterpret_cast<DWORD_PTR>(d.get()), CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
    return 0;
  d->prepared = true;
  for (unsigned i = 0; i < PoolHeaders; ++i) {
    WAVEHDR& h = d->headers[i];
    h.lpData = d->storage.data() + static_cast<std::size_t>(i) * ChunkBytes;
    h.dwBufferLength = ChunkBytes;
    h.dwUser = i;
    if (waveOutPrepareHeader(d->wave, &h, sizeof h) != MMSYSERR_NOERROR) d->prepared = false;
  }
  d->thread.h = d->prepared ? CreateThread(nullptr, 0, DeliveryThread, d.get(), 0, nullptr) : nullptr;
  if (!d->thread.h) {
    Release(std::move(d));
    return 0;
  }
  // Finished buffers must be refilled within a few tens of milliseconds.
  SetThreadPriority(d->thread.h, THREAD_PRIORITY_TIME_CRITICAL);
  const auto handle = reinterpret_cast<drv::AudioDevice>(d.get());
  std::lock_guard<std::mutex> reg(g_registryLock);
  g_devices.push_back(std::move(d));
  return handle;
}

void Win32Driver::PostAudio(drv::AudioDevice device, const void* data, std::uint32_t bytes) {
  Device* d = Of(device);
  {
    Locked l(d->feedLock);
    if (d->stopping || d->end - d->begin >= MaxPosts) return;
    d->Post(d->end++) = Posted{static_cast<const unsigned char*>(data), bytes, 0, 0};
    d->Feed();
  }
  // The delivery thread makes the reports, even of a buffer that needed no chunk.
  SetEvent(d->wake.h);
}

void Win32Driver::ResetAudio(drv::AudioDevice device) {
  Device* d = Of(device);
  {
    Locked l(d->feedLock);
    d->Drop();
    waveOutReset(d->wave);
  }
  // A report begun before the drop is let finish.
  for (;;) {
    {
      Locked l(d->feedLock);
      if (!d->reporting) return;
    }
    WaitForSingleObject(d->reportEnded.h, INFINITE);
  }
}

void Win32Driver::CloseAudio(drv::AudioDevice device) {
  std::unique_ptr<Device> owned;
  {
    std::lock_guard<std::mutex> reg(g_registryLock);
    const auto it = std::find_if(g_devices.begin(), g_devices.end(),
                                 [&](const auto& p) { return p.get() == Of(device); });
    if (it == g_devices.end()) return;
    owned = std::move(*it);
    g_devices.erase(it);
  }
  Device* d = owned.get();
  {
    Locked l(d->feedLock);
    d->Drop();
    d->stopping = true;
  }
  SetEvent(d->wake.h);
  // The delivery thread ends after a report it is making; waited for here unless this is
  // that report (the releasing thread waits for it then).
  if (GetThreadId(d->thread.h) != GetCurrentThreadId()) WaitForSingleObject(d->thread.h, INFINITE);
  // The system's own close may hang on an output that stopped taking data: it runs on a
  // thread of its own, waited for a short while only.
  const auto finished = std::make_shared<Handle>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ++g_releasing;
  std::thread([dev = std::move(owned), finished]() mutable {
    Release(std::move(dev));
    --g_releasing;
    SetEvent(finished->h);
  }).detach();
  WaitForSingleObject(finished->h, CloseWaitMs);
}

int Win32Driver::AudioDevicesReleasing() { return g_releasing.load(); }

}  // namespace w32
