// A window larger than memory allows: presentation draws nothing at that size, never
// fails, and gives the memory of a huge picture back once the window shrinks. Linux only:
// the process's address space is capped with setrlimit, so the huge sizes fail quickly
// and for certain instead of eating the machine's memory.
#if defined(__linux__)
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "platform/windc.h"
#include "tests/support/fixture.h"

namespace {

// A figure of /proc/self/status in kB ("VmSize", "VmRSS"), or -1.
long StatusKb(const char* key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  const std::size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, n) == 0 && line[n] == ':') kb = std::atol(line + n + 1);
  std::fclose(f);
  return kb;
}

// Caps the address space at what the process uses now plus `headroom` bytes, for the
// life of the scope.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(rlim_t headroom) {
    getrlimit(RLIMIT_AS, &old_);
    rlimit capped = old_;
    capped.rlim_cur = static_cast<rlim_t>(StatusKb("VmSize")) * 1024 + headroom;
    ok_ = StatusKb("VmSize") > 0 && setrlimit(RLIMIT_AS, &capped) == 0;
  }
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &old_); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  bool ok_ = false;
};

class HugeWindow : public FormFixture {
 protected:
  ~HugeWindow() override { platform_testing::RefuseWindowMemory(false); }
};

struct HugeStep {
  int w, h;
  bool drawn;
};

TEST_F(HugeWindow, DrawsNothingWhereStorageCannotBeHadAndGivesMemoryBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators end the process instead of failing";
#endif
  // 1 GB to spare: 8000 x 8000 (256 MB, twice over when copied) fits, 32767 x 32767
  // (4.3 GB) and 65535 x 65535 (17 GB) do not.
  const HugeStep steps[] = {{65535, 65535, false}, {32767, 32767, false}, {8000, 8000, true},
                            {1, 1, true},          {1024, 768, true}};
  RenderFrame();
  for (bool windowMemory : {true, false}) {
    SCOPED_TRACE(windowMemory ? "in the window's memory" : "copied");
    platform_testing::RefuseWindowMemory(!windowMemory);
    AddressSpaceLimit limit(rlim_t{1} << 30);
    ASSERT_TRUE(limit.ok());
    long rssHuge = 0;
    for (const HugeStep& s : steps) {
      SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
      SetClientSize(s.w, s.h);
      ASSERT_EQ(ClientWidth(), s.w);
      PresentFrame();
      PresentFrame();  // a refused size is not tried again, and still draws nothing
      EXPECT_EQ(FScreenBuffer->Width(), s.drawn ? s.w : 0);
      EXPECT_EQ(FScreenBuffer->Height(), s.drawn ? s.h : 0);
      if (!s.drawn) {
        EXPECT_TRUE(FScreenBuffer->Refuses(s.w, s.h));
      }
      if (s.drawn) {
        EXPECT_EQ(TBitmap::FromPixel(platform_testing::ShownPixel(Handle(), s.w / 2, s.h / 2)),
                  FScreenBuffer->Canvas().GetPixel(s.w / 2, s.h / 2));
      }
      if (s.w == 8000) rssHuge = StatusKb("VmRSS");
      if (s.w == 1) {
        EXPECT_LT(StatusKb("VmRSS"), rssHuge - 150 * 1024)
            << "the memory of the 8000 x 8000 picture is given back";
      }
    }
  }
}

}  // namespace
#endif
