// The wave-out service over an SDL2 audio device. SDL pulls samples from the head of our
// queue on its own thread; buffers it has used up are handed back through the game's
// callback after our lock has been released, so the callback may write them again.
#include "platform/waveout.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// How many sample frames SDL asks for per pull: small, so that the device adds little
// latency to the game's own queue.
constexpr Uint16 DeviceFrames = 256;

// How long a close waits for SDL to let go of a device. Its thread may be stuck in a
// write for good (output into a pipe that nobody reads); the program must end all the
// same, so past this the device is left to finish closing on a thread of its own.
constexpr auto ReleaseBound = std::chrono::milliseconds(250);

struct Device {
  SDL_AudioDeviceID Id = 0;
  TWaveOutProc Callback = nullptr;
  std::uintptr_t Instance = 0;
  Uint8 Silence = 0;

  // Guards everything below and every header from its write until it is marked done;
  // while it carries WHDR_INQUEUE the client leaves it alone.
  std::mutex Lock;
  WAVEHDR* Head = nullptr;     // queue linked through lpNext
  WAVEHDR* Tail = nullptr;
  std::uint32_t HeadOffset = 0;  // bytes of Head already played
  int Queued = 0;              // in the queue
  int ResetPending = 0;        // taken off by a reset, not yet handed back
  bool Closing = false;        // no more writes once close has begun
  bool Silenced = false;       // set by close: every later pull plays silence, calls nobody

  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device() {
    if (Id != 0) SDL_CloseAudioDevice(Id);
  }

  HWAVEOUT Handle() const { return reinterpret_cast<HWAVEOUT>(this); }

  void Push(WAVEHDR* h) {
    h->lpNext = nullptr;
    h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    if (Tail) Tail->lpNext = h; else Head = h;
    Tail = h;
    ++Queued;
  }

  // Takes the head off the queue; the caller marks it done.
  WAVEHDR* PopHead() {
    WAVEHDR* h = Head;
    Head = h->lpNext;
    if (!Head) Tail = nullptr;
    HeadOffset = 0;
    --Queued;
    return h;
  }

  // Marks a header taken off by a reset done: from here on it is the client's again.
  void Finish(WAVEHDR* h) {
    std::lock_guard<std::mutex> lock(Lock);
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    --ResetPending;
  }
};

// Every open device, owned here, so that a handle can be checked before it is used and a
// device left open is still closed at exit. A device is only freed under this lock, and
// every operation on a handle runs under it, so no operation touches a freed device.
std::mutex RegistryLock;
std::vector<std::unique_ptr<Device>> Registry;

Device* Find(HWAVEOUT hwo) {
  for (auto& d : Registry)
    if (d->Handle() == hwo) return d.get();
  return nullptr;
}

// Hands the chain of headers a reset took off (still linked through lpNext) back to the
// game, one at a time, each marked done only once its link has been read. No lock may be
// held here: the callback writes buffers again, and the game may hold its own locks around
// calls into this service. The device is not touched after the last header is finished:
// once none is pending a close may free it.
void HandBack(Device& d, WAVEHDR* chain) {
  const TWaveOutProc callback = d.Callback;
  const HWAVEOUT hwo = d.Handle();
  const std::uintptr_t instance = d.Instance;
  while (chain) {
    WAVEHDR* next = chain->lpNext;  // read while the header is still ours
    d.Finish(chain);
    callback(hwo, MM_WOM_DONE, instance, reinterpret_cast<std::uintptr_t>(chain), 0);
    chain = next;
  }
}

// At most this many buffers come back from one pull; tiny buffers beyond it wait for the
// next pull, which keeps the list on the stack.
constexpr int MaxDonePerPull = 16;

void SDLCALL Pull(void* userdata, Uint8* stream, int len) {
  Device& d = *static_cast<Device*>(userdata);
  WAVEHDR* done[MaxDonePerPull];
  int doneCount = 0;
  {
    std::lock_guard<std::mutex> lock(d.Lock);
    if (d.Silenced) {
      std::memset(stream, d.Silence, static_cast<std::size_t>(len));
      return;
    }
    int pos = 0;
    while (d.Head) {
      WAVEHDR* h = d.Head;
      if (d.HeadOffset >= h->dwBufferLength) {
        if (doneCount == MaxDonePerPull) break;
        // Marked done here, under the lock: from now on the header is the client's, and
        // only the pointer kept on the stack is used.
        d.PopHead();
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        done[doneCount++] = h;
        continue;
      }
      if (pos >= len) break;
      const std::uint32_t n =
          std::min<std::uint32_t>(h->dwBufferLength - d.HeadOffset, static_cast<std::uint32_t>(len - pos));
      std::memcpy(stream + pos, h->lpData + d.HeadOffset, n);
      pos += static_cast<int>(n);
      d.HeadOffset += n;
    }
    // An empty queue plays silence until the next buffer arrives.
    if (pos < len) std::memset(stream + pos, d.Silence, static_cast<std::size_t>(len - pos));
  }
  // No lock is held here (see HandBack); the device outlives this, as its close waits for
  // the pull in progress through SDL's device lock, which is held around this whole call.
  for (int i = 0; i < doneCount; ++i)
    d.Callback(d.Handle(), MM_WOM_DONE, d.Instance, reinterpret_cast<std::uintptr_t>(done[i]), 0);
}

// On a machine without a sound card the ALSA library prints its own complaints to stderr
// at every open. A missing device leaves the game silent, and that includes the terminal,
// so the library is loaded first and its error printer replaced by one that says nothing.
void QuietErrorPrinter(const char*, int, const char*, int, const char*, ...) {}

void QuietSoundLibrary() {
#if defined(__linux__)
  static std::once_flag once;
  std::call_once(once, [] {
    // Kept loaded for the life of the process, so the handler stays installed when SDL
    // loads the same library.
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return;
    using Printer = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Printer);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) {
      set(QuietErrorPrinter);
    }
  });
#endif
}

// Devices whose release is still running on a thread of its own.
std::atomic<int> Releasing{0};

// What release threads share with the rest of this file: a signal for each release that
// ends, and the lock that keeps taking and giving back references on SDL's audio
// subsystem apart (each open device holds one, and a release gives its own back on its
// thread). Never destroyed, as a release thread may still be finishing when the process
// ends.
struct SharedWithReleases {
  std::mutex Lock;  // guards changes of Releasing
  std::condition_variable Ended;
  std::mutex Subsystem;
};
SharedWithReleases& Shared() {
  static SharedWithReleases* const shared = new SharedWithReleases;
  return *shared;
}

// How long an open waits for releases still running. One that merely ran late (a busy
// machine) ends within this, and SDL is then never opening and closing devices on two
// threads at once; one that is stuck for good is not waited for any longer.
constexpr auto OpenWaitBound = std::chrono::seconds(2);

// The process's ending would still wait on a device that has not been let go of: the
// exit flushes every open stream, the driver's own output among them, and that write
// blocks like the device thread's. So while a release is outstanding the exit ends the
// process there, with its status, after our own streams are flushed; the windows and the
// game's state were gone before the release began.
void EndWithoutWaiting(int status, void*) {
  if (Releasing.load() == 0) return;
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

void EndWithoutWaitingOnExit() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] { on_exit(EndWithoutWaiting, nullptr); });
#endif
}

// Closes SDL's side of a device that no callback reaches any more, frees it, and gives
// back its reference on the audio subsystem. The close joins SDL's device thread, which
// a blocked output may hold for good, so it runs on a thread of its own and is waited for
// at most ReleaseBound; a release that takes longer finishes whenever SDL lets go, or
// never, without holding up the program.
void Release(std::unique_ptr<Device> d) {
  struct Progress {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Finished = false;
  };
  auto progress = std::make_shared<Progress>();
  auto work = [progress](std::unique_ptr<Device> dev) {
    SDL_CloseAudioDevice(dev->Id);
    dev->Id = 0;
    dev.reset();
    {
      std::lock_guard<std::mutex> sub(Shared().Subsystem);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    {
      std::lock_guard<std::mutex> lock(progress->Lock);
      progress->Finished = true;
    }
    progress->Changed.notify_all();
    std::lock_guard<std::mutex> lock(Shared().Lock);
    --Releasing;
    Shared().Ended.notify_all();
  };
  {
    std::lock_guard<std::mutex> lock(Shared().Lock);
    ++Releasing;
  }
  Device* raw = d.release();  // the thread's, once it is running
  try {
    std::thread([work, raw] { work(std::unique_ptr<Device>(raw)); }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: close here, unbounded, rather than not at all.
    work(std::unique_ptr<Device>(raw));
  }
  std::unique_lock<std::mutex> lock(progress->Lock);
  if (!progress->Changed.wait_for(lock, ReleaseBound, [&] { return progress->Finished; }))
    EndWithoutWaitingOnExit();
}

bool SizeOk(const WAVEHDR* pwh, std::uint32_t cbwh) {
  return pwh != nullptr && cbwh >= sizeof(WAVEHDR);
}

}  // namespace

MMRESULT waveOutOpen(HWAVEOUT* phwo, std::uint32_t uDeviceID, const WAVEFORMATEX* pwfx,
                     TWaveOutProc callback, std::uintptr_t instance, std::uint32_t fdwOpen) {
  if (phwo) *phwo = 0;
  if (!phwo || !pwfx || !callback || fdwOpen != CALLBACK_FUNCTION) return MMSYSERR_INVALPARAM;
  if (uDeviceID != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
  const WAVEFORMATEX& f = *pwfx;
  const bool formatOk = f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
                        (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec > 0 &&
                        f.nSamplesPerSec <= 192000 &&
                        f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
  if (!formatOk) return WAVERR_BADFORMAT;

  // Each open holds one reference on SDL's audio subsystem, so that the driver is chosen
  // afresh once every device has been closed.
  QuietSoundLibrary();
  {
    std::unique_lock<std::mutex> lock(Shared().Lock);
    Shared().Ended.wait_for(lock, OpenWaitBound, [] { return Releasing.load() == 0; });
  }
  std::unique_lock<std::mutex> sub(Shared().Subsystem);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return MMSYSERR_NODRIVER;

  auto dev = std::make_unique<Device>();
  dev->Callback = callback;
  dev->Instance = instance;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(f.nSamplesPerSec);
  want.format = f.wBitsPerSample == 16 ? AUDIO_S16LSB : AUDIO_U8;
  want.channels = static_cast<Uint8>(f.nChannels);
  want.samples = DeviceFrames;
  want.callback = Pull;
  want.userdata = dev.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants.
  dev->Id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev->Id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return MMSYSERR_NODRIVER;
  }
  sub.unlock();
  dev->Silence = have.silence;
  const SDL_AudioDeviceID id = dev->Id;
  const HWAVEOUT hwo = dev->Handle();
  {
    std::lock_guard<std::mutex> lock(RegistryLock);
    Registry.push_back(std::move(dev));
  }
  *phwo = hwo;
  callback(hwo, MM_WOM_OPEN, instance, 0, 0);
  SDL_PauseAudioDevice(id, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  std::lock_guard<std::mutex> reg(RegistryLock);
  Device* d = Find(hwo);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!SizeOk(pwh, cbwh) || (!pwh->lpData && pwh->dwBufferLength > 0)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->Lock);
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  pwh->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  std::lock_guard<std::mutex> reg(RegistryLock);
  Device* d = Find(hwo);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!SizeOk(pwh, cbwh)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->Lock);
  if (d->Closing) return MMSYSERR_INVALHANDLE;
  if (!(pwh->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  d->Push(pwh);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT hwo) {
  Device* d = nullptr;
  WAVEHDR* chain = nullptr;
  {
    std::lock_guard<std::mutex> reg(RegistryLock);
    d = Find(hwo);
    if (!d) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lock(d->Lock);
    // The whole queue comes off at once, still linked, so the device thread plays
    // silence from here. Close refuses while any of it is pending, so d stays valid.
    chain = d->Head;
    d->ResetPending += d->Queued;
    d->Head = d->Tail = nullptr;
    d->HeadOffset = 0;
    d->Queued = 0;
  }
  if (chain) HandBack(*d, chain);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, std::uint32_t cbwh) {
  std::lock_guard<std::mutex> reg(RegistryLock);
  Device* d = Find(hwo);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!SizeOk(pwh, cbwh)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->Lock);
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  pwh->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT hwo) {
  Device* d = nullptr;
  {
    std::lock_guard<std::mutex> reg(RegistryLock);
    d = Find(hwo);
    if (!d) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> lock(d->Lock);
    if (d->Closing) return MMSYSERR_INVALHANDLE;
    if (d->Queued > 0 || d->ResetPending > 0) return WAVERR_STILLPLAYING;
    d->Closing = true;
  }
  // No callback runs or follows from here: SDL's device lock waits out a pull in
  // progress, with any callback it makes, and every later pull finds the device silenced.
  // No lock of ours is held, so such a callback may still call into this service.
  SDL_LockAudioDevice(d->Id);
  {
    std::lock_guard<std::mutex> lock(d->Lock);
    d->Silenced = true;
  }
  SDL_UnlockAudioDevice(d->Id);
  const TWaveOutProc callback = d->Callback;
  const std::uintptr_t instance = d->Instance;
  std::unique_ptr<Device> owned;
  {
    std::lock_guard<std::mutex> reg(RegistryLock);
    auto it = std::find_if(Registry.begin(), Registry.end(),
                           [d](const std::unique_ptr<Device>& p) { return p.get() == d; });
    owned = std::move(*it);
    Registry.erase(it);
  }
  Release(std::move(owned));
  callback(hwo, MM_WOM_CLOSE, instance, 0, 0);
  return MMSYSERR_NOERROR;
}

namespace platform_testing {
int OpenWaveOutDevices() {
  std::lock_guard<std::mutex> reg(RegistryLock);
  return static_cast<int>(Registry.size());
}

int ReleasingWaveOutDevices() { return Releasing.load(); }

int QueuedWaveOutBuffers(HWAVEOUT hwo) {
  std::lock_guard<std::mutex> reg(RegistryLock);
  Device* d = Find(hwo);
  if (!d) return -1;
  std::lock_guard<std::mutex> lock(d->Lock);
  return d->Queued + d->ResetPending;
}
}  // namespace platform_testing
