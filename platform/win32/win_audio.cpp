// The audio output over winmm.
//
// Each device has a feeder thread and a small ring of WAVEHDRs with storage of their own,
// prepared once at open. The feeder pulls the next bytes from the toolkit's queue straight
// into the next free header and writes it; when winmm hands a header back, the feeder
// reports its bytes played. Nothing is queued here but winmm's own headers.
//
// A feeder whose device is closed waits for the next device instead of ending: under wine
// a thread that ends just before the process does may still be in its system's own
// teardown when the process ends, and the process then dies of a segfault after main has
// returned. A thread waiting for work is ended cleanly with the process.
//
// winmm calls our function when a header has played, on a thread of its own (under wine
// also inside waveOutReset), and from there a program may call almost nothing of the
// system and no wave function ("will cause deadlock"): it only marks the header back and
// wakes the feeder. Every wave call after the open is the feeder's, so a reset can never
// race a write; the client asks it for a reset or a stop and waits for its answer.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/common/registry.h"
#include "platform/win32/win_api.h"

namespace {

// 16 headers of 4 KiB: about 1.5 s of the game's sound could be in flight, though the
// feeder only ever has what the game has written.
constexpr unsigned PoolHeaders = 16;
constexpr DWORD ChunkBytes = 4096;  // a multiple of every block size (1, 2 or 4 bytes)
// How long a close waits for the system to let go of the device before leaving that to
// the feeder alone.
constexpr DWORD CloseWaitMs = 500;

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

enum class Ask { None, Reset, Stop };

struct Device {
  drv::AudioDevice handle = 0;
  HWAVEOUT wave = nullptr;
  drv::AudioSource* source = nullptr;
  std::vector<char> storage = std::vector<char>(PoolHeaders * ChunkBytes);
  std::array<WAVEHDR, PoolHeaders> headers{};
  // Set by winmm's callback when it hands header i back; cleared before each write of it.
  std::array<std::atomic<bool>, PoolHeaders> back{};
  // The feeder's own: headers written and not yet seen back, oldest first, in a ring.
  unsigned first = 0, inFlight = 0;

  std::atomic<Ask> ask{Ask::None};
  // Set by whichever of the closing client and the ending feeder comes second to it: that
  // one frees the device.
  std::atomic<bool> handoff{false};
  Handle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};      // auto-reset
  Handle answered{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // a reset is done
  Handle quiet{CreateEventW(nullptr, TRUE, FALSE, nullptr)};      // the source is left alone
  Handle released{CreateEventW(nullptr, TRUE, FALSE, nullptr)};   // the system let go
  DWORD feederId = 0;

  bool Events() const { return wake.h && answered.h && quiet.h && released.h; }
};

// A feeder thread, serving one device at a time. Never freed: it lives, waiting or
// feeding, until the process ends.
struct Feeder {
  Handle start{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // a device to serve
  Device* device = nullptr;
  DWORD id = 0;
};

void CALLBACK WinmmCallback(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  if (msg != WOM_DONE) return;
  auto* d = reinterpret_cast<Device*>(instance);
  const auto* h = reinterpret_cast<const WAVEHDR*>(param1);
  d->back[h->dwUser % PoolHeaders].store(true, std::memory_order_release);
  SetEvent(d->wake.h);
}

// One pass: report what winmm has handed back, then pull into the free headers. The
// report comes last, so that an empty buffer a pull has passed is handed back with it.
void Feed(Device& d) {
  std::uint32_t played = 0;
  while (d.inFlight > 0 && d.back[d.first].exchange(false, std::memory_order_acquire)) {
    played += d.headers[d.first].dwBufferLength;
    d.first = (d.first + 1) % PoolHeaders;
    --d.inFlight;
  }
  while (d.inFlight < PoolHeaders) {
    const unsigned i = (d.first + d.inFlight) % PoolHeaders;
    WAVEHDR& h = d.headers[i];
    const std::uint32_t n = d.source->Pull(h.lpData, ChunkBytes);
    if (n == 0) break;
    h.dwBufferLength = n;
    d.back[i].store(false, std::memory_order_relaxed);
    // A chunk the device refuses counts as played.
    if (waveOutWrite(d.wave, &h, sizeof h) != MMSYSERR_NOERROR) {
      played += n;
      continue;
    }
    ++d.inFlight;
  }
  d.source->Played(played);
}

// Lets the system go of a device whose feeder has stopped or never ran.
void Unwind(Device& d) {
  waveOutReset(d.wave);
  for (WAVEHDR& h : d.headers)
    if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(d.wave, &h, sizeof h);
  waveOutClose(d.wave);
}

std::atomic<int> g_releasing{0};

// Feeds the device until it is asked to stop, then lets the system go of it.
void Serve(Device* d) {
  for (;;) {
    WaitForSingleObject(d->wake.h, INFINITE);
    const Ask ask = d->ask.load();
    if (ask == Ask::Stop) break;
    if (ask == Ask::Reset) {
      // Every header comes back; what they held is dropped unreported.
      waveOutReset(d->wave);
      d->inFlight = 0;
      d->ask = Ask::None;
      SetEvent(d->answered.h);
      continue;
    }
    Feed(*d);
  }
  SetEvent(d->quiet.h);
  // The system's own close may hang on an output that stopped taking data; the client
  // waits for it only a short while.
  Unwind(*d);
  if (d->handoff.exchange(true)) {
    std::unique_ptr<Device> mine(d);  // the client gave up waiting and left it to this thread
    mine.reset();
    --g_releasing;
  } else {
    SetEvent(d->released.h);  // the client frees it; d is not touched after this
  }
}

// Feeders waiting for a device, and the lock over them.
struct Feeders {
  std::mutex lock;
  std::vector<Feeder*> waiting;
  std::size_t made = 0;
};
Feeders& Pool() {
  static auto* const pool = new Feeders;  // NOLINT: deliberately never freed, as its threads
  return *pool;
}

DWORD WINAPI FeederMain(LPVOID param) {
  auto* f = static_cast<Feeder*>(param);
  for (;;) {
    WaitForSingleObject(f->start.h, INFINITE);
    Serve(f->device);
    f->device = nullptr;
    std::lock_guard<std::mutex> lock(Pool().lock);
    Pool().waiting.push_back(f);
  }
}

// A waiting feeder, or a new one; null when no thread can be had.
Feeder* TakeFeeder() {
  {
    std::lock_guard<std::mutex> lock(Pool().lock);
    if (!Pool().waiting.empty()) {
      Feeder* f = Pool().waiting.back();
      Pool().waiting.pop_back();
      return f;
    }
  }
  auto f = std::make_unique<Feeder>();
  if (!f->start.h) return nullptr;
  HANDLE thread = CreateThread(nullptr, 0, FeederMain, f.get(), 0, &f->id);
  if (!thread) return nullptr;
  // Played headers must be refilled within a few tens of milliseconds.
  SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
  CloseHandle(thread);
  {
    // Room for it among the waiting, so that parking it again allocates nothing.
    std::lock_guard<std::mutex> lock(Pool().lock);
    Pool().waiting.reserve(++Pool().made);
  }
  return f.release();  // NOLINT: its thread's for good
}

// Open devices, by handle: a handle is a number never given out again, not the device's
// address, so a stale or foreign one finds nothing. A device leaves the list, under its
// lock, before it is stopped.
std::mutex g_registryLock;
platcommon::HandleRegistry<Device> g_devices{0x4B000};

Device* Lookup(drv::AudioDevice handle) {
  std::lock_guard<std::mutex> reg(g_registryLock);
  return g_devices.Find(handle);
}

}  // namespace

namespace w32 {

drv::AudioDevice Win32Driver::OpenAudio(const drv::AudioFormat& format, drv::AudioSource* source) {
  if (!source || format.sampleRate == 0 || (format.channels != 1 && format.channels != 2) ||
      (format.bitsPerSample != 8 && format.bitsPerSample != 16))
    return 0;
  auto d = std::make_unique<Device>();
  d->source = source;
  if (!d->Events()) return 0;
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
  bool prepared = true;
  for (unsigned i = 0; i < PoolHeaders; ++i) {
    WAVEHDR& h = d->headers[i];
    h.lpData = d->storage.data() + static_cast<std::size_t>(i) * ChunkBytes;
    h.dwBufferLength = ChunkBytes;
    h.dwUser = i;
    if (waveOutPrepareHeader(d->wave, &h, sizeof h) != MMSYSERR_NOERROR) prepared = false;
  }
  Feeder* feeder = prepared ? TakeFeeder() : nullptr;
  if (!feeder) {
    Unwind(*d);
    return 0;
  }
  d->feederId = feeder->id;
  feeder->device = d.get();
  SetEvent(feeder->start.h);
  std::lock_guard<std::mutex> reg(g_registryLock);
  return g_devices.Add(std::move(d)).handle;
}

void Win32Driver::AudioQueued(drv::AudioDevice device) {
  // Under the lock, so that a close cannot free the device meanwhile.
  std::lock_guard<std::mutex> reg(g_registryLock);
  if (Device* d = g_devices.Find(device)) SetEvent(d->wake.h);
}

void Win32Driver::ResetAudio(drv::AudioDevice device) {
  // Only the client resets and closes, so the device stays while this waits.
  Device* d = Lookup(device);
  if (!d) return;
  d->ask = Ask::Reset;
  SetEvent(d->wake.h);
  // The feeder finishes the pass it is in (its report too), then resets.
  WaitForSingleObject(d->answered.h, INFINITE);
}

void Win32Driver::CloseAudio(drv::AudioDevice device) {
  std::unique_ptr<Device> owned;
  {
    std::lock_guard<std::mutex> reg(g_registryLock);
    owned = g_devices.Take(device);
    if (!owned) return;
  }
  Device* d = owned.get();
  ++g_releasing;
  d->ask = Ask::Stop;
  SetEvent(d->wake.h);
  // Closed from inside a report: the feeder stops once that report returns, and frees
  // the device itself.
  if (GetCurrentThreadId() == d->feederId) {
    d->handoff = true;
    owned.release();  // NOLINT: the feeder's to free now
    return;
  }
  WaitForSingleObject(d->quiet.h, INFINITE);
  if (WaitForSingleObject(d->released.h, CloseWaitMs) != WAIT_OBJECT_0 && !d->handoff.exchange(true)) {
    owned.release();  // NOLINT: the feeder frees it once the system lets go
    return;
  }
  // The system has let go, or is about to: the feeder frees nothing, and leaves the device
  // alone once it has said so.
  WaitForSingleObject(d->released.h, INFINITE);
  owned.reset();
  --g_releasing;
}

int Win32Driver::AudioDevicesReleasing() { return g_releasing.load(); }

}  // namespace w32
