// The built-in decoder's allocations: damaged or oversized PNG data, whether read directly
// or as the splash picture, never makes the decoder allocate much.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <filesystem>

#include "platform/png/png_decode.h"
#include "platform/png_image.h"
#include "platform/resources.h"
#include "tests/support/png_write.h"
#include "tests/support/splash.h"

namespace {
using testpng::BadPngCase;
using testpng::Bytes;
using Access = TSplashFormAccess;

// Records the largest single request the decoder makes while alive.
class AllocWatch {
 public:
  AllocWatch() {
    largest_ = 0;
    platform_testing::WatchPngAllocations(Note);
  }
  ~AllocWatch() { platform_testing::WatchPngAllocations(nullptr); }
  AllocWatch(const AllocWatch&) = delete;
  AllocWatch& operator=(const AllocWatch&) = delete;
  std::size_t Largest() const { return largest_; }

 private:
  static void Note(std::size_t n) {
    std::size_t cur = largest_.load();
    while (n > cur && !largest_.compare_exchange_weak(cur, n)) {
    }
  }
  static inline std::atomic<std::size_t> largest_{0};
};

TEST(ResourcesPng, BadDataAllocatesLittle) {
  testpng::ForEachBadPng([](const char* name, const Bytes& b, const std::filesystem::path& file) {
    SCOPED_TRACE(name);
    TPngImage png;
    AllocWatch watch;
    EXPECT_FALSE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
    EXPECT_FALSE(png.LoadFromFile(file.string()));
    EXPECT_LT(watch.Largest(), std::size_t{8} << 20);
  });
}

TEST(ResourcesPng, AllocationWatchSeesTheDecodersPicture) {
  // The watch above would see a decoder that allocates its picture: a sound 2048 x 2048
  // one is decoded into at least that many RGB pixels through the same allocator.
  const Bytes b = testpng::EncodePng(2048, 2048, testpng::Noise, false);
  TPngImage png;
  AllocWatch watch;
  EXPECT_TRUE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
  EXPECT_GE(watch.Largest(), std::size_t{2048} * 2048 * 3);
}

TEST(SplashPicture, BadFileAllocatesLittle) {
  NoResources hidden;
  PictureBesideExe beside;
  for (const BadPngCase& c : testpng::BadPngCases()) {
    SCOPED_TRACE(c.name);
    beside.Write(c.make());
    AllocWatch watch;
    auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
    EXPECT_TRUE(Access::Image(*splash).Picture().Empty());
    EXPECT_LT(watch.Largest(), std::size_t{8} << 20);
  }
}
}  // namespace
