#pragma once
// An audio output that has stopped taking data: SDL's disk driver writing into a FIFO
// that the test holds open and never reads. The pipe is shrunk to one page, so it fills
// within moments and the device thread then sits in a write that cannot finish until the
// test drains it.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

class BlockedSink {
 public:
  BlockedSink()
      : path_(::testing::TempDir() + "kalvern_blocked_" + std::to_string(getpid()) + ".fifo") {
    std::remove(path_.c_str());
    if (mkfifo(path_.c_str(), 0600) != 0) return;
    // Read and write at once: the driver's open for writing then has a reader and goes
    // through, and this end never reports the end of the stream.
    fd_ = open(path_.c_str(), O_RDWR | O_NONBLOCK);
    if (fd_ >= 0) fcntl(fd_, F_SETPIPE_SZ, 4096);
    if (fd_ >= 0) capacity_ = fcntl(fd_, F_GETPIPE_SZ);
  }
  ~BlockedSink() {
    for (Saved& v : saved_) {
      if (v.had) setenv(v.name, v.value.c_str(), 1); else unsetenv(v.name);
    }
    if (fd_ >= 0) close(fd_);
    std::remove(path_.c_str());
  }
  BlockedSink(const BlockedSink&) = delete;
  BlockedSink& operator=(const BlockedSink&) = delete;

  bool Ok() const { return fd_ >= 0 && capacity_ > 0; }
  const char* Path() const { return path_.c_str(); }

  // Sets the environment, until this is destroyed, so that the next audio device SDL
  // opens writes here, as fast as it can.
  void Aim() {
    const char* values[3] = {"disk", path_.c_str(), "0"};
    for (int i = 0; i < 3; ++i) {
      Saved& v = saved_[i];
      if (const char* old = std::getenv(v.name)) v.value = old, v.had = true;
      setenv(v.name, values[i], 1);
    }
  }

  // Waits up to `limit` for the pipe to be full, then a moment more, so the writer is
  // inside a write that cannot finish.
  bool WaitBlocked(std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int n = 0;
      if (ioctl(fd_, FIONREAD, &n) == 0 && n >= capacity_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Reads whatever the writer has written, until `done()` or `limit` has passed; true
  // when done() was met.
  template <class Done>
  bool DrainUntil(Done done, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
      while (read(fd_, buf, sizeof buf) > 0) {
      }
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

 private:
  struct Saved {
    const char* name;
    std::string value;
    bool had = false;
  };
  Saved saved_[3] = {{"SDL_AUDIODRIVER", "", false},
                     {"SDL_DISKAUDIOFILE", "", false},
                     {"SDL_DISKAUDIODELAY", "", false}};
  std::string path_;
  int fd_ = -1;
  int capacity_ = 0;
};
