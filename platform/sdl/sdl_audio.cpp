// The SDL driver's audio output over an SDL2 audio device. SDL's callback, on its own
// thread and under its device lock, pulls the bytes straight from the toolkit's queue into
// SDL's stream and then reports them played: what SDL has taken is as good as played, so
// nothing is held here. Reset and close take SDL's device lock, so they wait out a pull
// and its report.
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

#include "platform/common/registry.h"
#include "platform/sdl/sdl_driver.h"

namespace {

// How many sample frames SDL asks for per pull. Its device thread pulls and refills the
// game's buffers in one go, so only what the device holds covers that thread running
// late, and SDL sizes that from this: through PulseAudio one pull is the stream's whole
// target length. At 256 frames (11.6 ms) a busy machine (KALVERN_TEST_LOAD=1) played
// hundreds of short gaps in half a minute of held fire; at 512 (23.2 ms, one of the
// game's buffers a pull) none, for about 30 ms more from key to sound. At 2048 a pull
// takes the game's whole queue, so sounds start only at 93 ms steps and held fire
// stutters. bench/README.md has the figures.
constexpr Uint16 DeviceFrames = 512;

// How long a close waits for SDL to let go of a device. Its thread may be stuck in a
// write for good (output into a pipe that nobody reads); the program must end all the
// same, so past this the device is left to finish closing on a thread of its own.
constexpr auto ReleaseBound = std::chrono::milliseconds(250);

struct Device {
  drv::AudioDevice handle = 0;
  SDL_AudioDeviceID id = 0;
  drv::AudioSource* source = nullptr;
  Uint8 silence = 0;
  // Set by close under SDL's device lock, which every pull holds: later pulls play
  // silence and call the source no more.
  bool silenced = false;

  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device() {
    if (id != 0) SDL_CloseAudioDevice(id);
  }
};

void SDLCALL Pull(void* userdata, Uint8* stream, int len) {
  Device& d = *static_cast<Device*>(userdata);
  const auto want = static_cast<std::uint32_t>(len);
  const std::uint32_t got = d.silenced ? 0 : d.source->Pull(stream, want);
  // Short of bytes: silence until the next buffer arrives.
  if (got < want) std::memset(stream + got, d.silence, want - got);
  if (!d.silenced) d.source->Played(got);
}

// On a machine without a sound card the ALSA library prints its own complaints to stderr
// at every open. A missing device leaves the game silent, and that includes the terminal,
// so the library is loaded first and its error printer replaced by one that says nothing.
void QuietErrorPrinter(const char*, int, const char*, int, const char*, ...) {}

void QuietSoundLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Kept loaded for the life of the process, so the handler stays installed when SDL
    // loads the same library.
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return;
    using Printer = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Printer);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(QuietErrorPrinter);
  });
}

// Every open device, owned here, so that a device left open is still closed at exit. A
// handle is a number never given out again, not the device's address, which a later one
// may get.
std::mutex g_registryLock;
platcommon::HandleRegistry<Device> g_registry;

Device* Find(drv::AudioDevice h) {
  std::lock_guard<std::mutex> lock(g_registryLock);
  return g_registry.Find(h);
}

// Devices whose release is still running on a thread of its own.
std::atomic<int> g_releasing{0};

// What release threads share with the rest of this file: a signal for each release that
// ends, and the lock that keeps taking and giving back references on SDL's audio
// subsystem apart (each open device holds one, and a release gives its own back on its
// thread). Never destroyed, as a release thread may still be finishing when the process
// ends.
struct SharedWithReleases {
  std::mutex lock;  // guards changes of g_releasing
  std::condition_variable ended;
  std::mutex subsystem;
};
SharedWithReleases& Shared() {
  static auto* const shared = new SharedWithReleases;  // NOLINT: deliberately never freed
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
  if (g_releasing.load() == 0) return;
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

void EndWithoutWaitingOnExit() {
  static std::once_flag once;
  std::call_once(once, [] { on_exit(EndWithoutWaiting, nullptr); });
}

// Closes SDL's side of a device that no pull reports from any more, frees it, and gives
// back its reference on the audio subsystem. The close joins SDL's device thread, which
// a blocked output may hold for good, so it runs on a thread of its own and is waited for
// at most ReleaseBound; a release that takes longer finishes whenever SDL lets go, or
// never, without holding up the program.
void Release(std::unique_ptr<Device> d) {
  struct Progress {
    std::mutex lock;
    std::condition_variable changed;
    bool finished = false;
  };
  auto progress = std::make_shared<Progress>();
  auto work = [progress](std::unique_ptr<Device> dev) {
    SDL_CloseAudioDevice(dev->id);
    dev->id = 0;
    dev.reset();
    {
      std::lock_guard<std::mutex> sub(Shared().subsystem);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    {
      std::lock_guard<std::mutex> lock(progress->lock);
      progress->finished = true;
    }
    progress->changed.notify_all();
    std::lock_guard<std::mutex> lock(Shared().lock);
    --g_releasing;
    Shared().ended.notify_all();
  };
  {
    std::lock_guard<std::mutex> lock(Shared().lock);
    ++g_releasing;
  }
  Device* raw = d.release();  // the thread's, once it is running
  try {
    std::thread([work, raw] { work(std::unique_ptr<Device>(raw)); }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: close here, unbounded, rather than not at all.
    work(std::unique_ptr<Device>(raw));
  }
  std::unique_lock<std::mutex> lock(progress->lock);
  if (!progress->changed.wait_for(lock, ReleaseBound, [&] { return progress->finished; }))
    EndWithoutWaitingOnExit();
}

}  // namespace

namespace sdldrv {

drv::AudioDevice SdlDriver::OpenAudio(const drv::AudioFormat& format, drv::AudioSource* source) {
  if ((format.channels != 1 && format.channels != 2) || (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
      format.sampleRate == 0 || format.sampleRate > 192000 || source == nullptr)
    return 0;
  // Each open holds one reference on SDL's audio subsystem, so that the driver is chosen
  // afresh once every device has been closed.
  QuietSoundLibrary();
  {
    std::unique_lock<std::mutex> lock(Shared().lock);
    Shared().ended.wait_for(lock, OpenWaitBound, [] { return g_releasing.load() == 0; });
  }
  std::unique_lock<std::mutex> sub(Shared().subsystem);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  auto dev = std::make_unique<Device>();
  dev->source = source;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(format.sampleRate);
  want.format = format.bitsPerSample == 16 ? AUDIO_S16LSB : AUDIO_U8;
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = DeviceFrames;
  want.callback = Pull;
  want.userdata = dev.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants.
  dev->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev->id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  sub.unlock();
  dev->silence = have.silence;
  const SDL_AudioDeviceID id = dev->id;
  drv::AudioDevice handle = 0;
  {
    std::lock_guard<std::mutex> lock(g_registryLock);
    handle = g_registry.Add(std::move(dev)).handle;
  }
  SDL_PauseAudioDevice(id, 0);
  return handle;
}

// SDL pulls all the time, so there is nobody to wake.
void SdlDriver::AudioQueued(drv::AudioDevice) {}

void SdlDriver::ResetAudio(drv::AudioDevice h) {
  Device* d = Find(h);
  if (!d) return;
  // What SDL took is played, so there is nothing to drop: SDL's device lock waits out a
  // pull in progress with its report (which may write again meanwhile).
  SDL_LockAudioDevice(d->id);
  SDL_UnlockAudioDevice(d->id);
}

void SdlDriver::CloseAudio(drv::AudioDevice h) {
  Device* d = Find(h);
  if (!d) return;
  // No report runs or follows from here: the device lock waits out a pull in progress,
  // and every later pull finds the device silenced.
  SDL_LockAudioDevice(d->id);
  d->silenced = true;
  SDL_UnlockAudioDevice(d->id);
  std::unique_ptr<Device> owned;
  {
    std::lock_guard<std::mutex> lock(g_registryLock);
    owned = g_registry.Take(h);
    if (!owned) return;
  }
  Release(std::move(owned));
}

int SdlDriver::AudioDevicesReleasing() { return g_releasing.load(); }

}  // namespace sdldrv
