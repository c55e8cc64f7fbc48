#pragma once
// What the splash tests share: a look at the form's controls, hidden resources and the
// picture file beside the executable.
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/timing.h"
#include "splash/uSplash.h"
#include "tests/support/png_write.h"

struct TSplashFormAccess {
  static TImage& Image(TSplashForm& f) { return *f.FImage; }
  static TLabel& Label(TSplashForm& f) { return *f.FLblTitle; }
  static TTimer& Timer(TSplashForm& f) { return *f.FTimer; }
};

// Hides the embedded resources for the test's life.
struct NoResources {
  NoResources() { platform_testing::SetResourcesHidden(true); }
  ~NoResources() { platform_testing::SetResourcesHidden(false); }
  NoResources(const NoResources&) = delete;
  NoResources& operator=(const NoResources&) = delete;
};

// Gives a test the file "splash.png" beside the test executable, which test processes
// running side by side would otherwise share: a lock folder (made atomically, or not at
// all) is held for the test's life, and the file is removed at both ends. A lock left by a
// crashed process is broken after 30 seconds.
class PictureBesideExe {
 public:
  PictureBesideExe() : dir_(ExtractFilePath(ParamStr0())), path_(dir_ / "splash.png"), lock_(dir_ / "splash-test.lock") {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code ec;
    while (!std::filesystem::create_directory(lock_, ec)) {
      if (std::chrono::steady_clock::now() > give_up) break;
      Sleep(5);
    }
    std::filesystem::remove(path_, ec);
  }
  ~PictureBesideExe() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    std::filesystem::remove(lock_, ec);
  }
  PictureBesideExe(const PictureBesideExe&) = delete;
  PictureBesideExe& operator=(const PictureBesideExe&) = delete;
  void Write(const testpng::Bytes& b) const { testpng::WriteFile(path_, b); }

 private:
  std::filesystem::path dir_, path_, lock_;
};
