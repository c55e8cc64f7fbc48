#pragma once
// What a test asks of the driver it runs on: whether it renders text, and a stand-in for
// the sound device's own thread where the driver has none (the null driver plays a buffer
// only when told to).
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/driver.h"
#include "platform/null/null_driver.h"

// The test main's choice of driver, before Application.Initialize: --kalvern-driver=null
// runs the tests on the null driver, =system (or none) on the backend's own. The argument
// is taken out of argv.
inline void ChooseDriver(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--kalvern-driver=null") == 0) {
      drv::Use(drv::NullDriver());
      continue;
    }
    if (std::strcmp(argv[i], "--kalvern-driver=system") == 0) continue;
    argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
}

// True when the active driver can render a line of text (the null backend has no fonts;
// a browser page's canvas is missing under node).
inline bool DriverRendersText() {
  int w = 0, h = 0;
  std::vector<std::uint8_t> mask;
  std::string face;
  return drv::Active().RenderText("A", drv::TextStyle{"Segoe UI", 15, false, false}, w, h, mask, face);
}

// While it lives, the null driver's sound is played a buffer's worth (512 samples of 16
// bits) every few milliseconds on a thread of its own, as a device would; with any other driver the
// device has its thread already and this does nothing. Running() is false where no thread
// can be had (WebAssembly under node).
class DeviceThread {
 public:
  explicit DeviceThread(std::chrono::microseconds period = std::chrono::microseconds(11600)) {
#if !defined(__EMSCRIPTEN__)
    if (!nulldrv::Active()) return;
    thread_ = std::thread([this, period] {
      while (!stop_) {
        nulldrv::PlayAudio(1024);
        std::this_thread::sleep_for(period);
      }
    });
#else
    (void)period;
#endif
  }
  ~DeviceThread() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  DeviceThread(const DeviceThread&) = delete;
  DeviceThread& operator=(const DeviceThread&) = delete;

  // False when the sound device would need a thread and none can be had.
  bool Running() const {
#if defined(__EMSCRIPTEN__)
    // The web driver's worklet reports only between the program's steps, and the null
    // driver's buffers play only when a thread plays them.
    return false;
#else
    return true;
#endif
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
