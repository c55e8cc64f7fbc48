// Golden frame comparison: the committed PNG is read by the platform's own decoder (each
// backend decodes PNG its way), frames and diffs are written by the tests' PNG writer.
#include "tests/support/golden.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/graphics.h"
#include "platform/png_image.h"
#include "platform/runtime.h"
#include "tests/support/png_write.h"

namespace {
std::filesystem::path GoldenPath(const std::string& name) {
  return std::filesystem::path(KALVERN_TEST_DATA) / "golden" / (name + ".png");
}
}  // namespace

::testing::AssertionResult MatchesGolden(const TBitmap& frame, const std::string& name) {
  const std::filesystem::path golden = GoldenPath(name);

  const char* update = std::getenv("KALVERN_UPDATE_GOLDEN");
  if (update && std::strcmp(update, "1") == 0) {
    std::filesystem::create_directories(golden.parent_path());
    if (!testpng::WriteFile(golden, testpng::EncodePng(frame))) {
      return ::testing::AssertionFailure() << "cannot write " << golden;
    }
    return ::testing::AssertionSuccess();
  }

  TPngImage expected;
  if (!expected.LoadFromFile(golden.string())) {
    return ::testing::AssertionFailure()
           << "no golden frame " << golden << "; run with KALVERN_UPDATE_GOLDEN=1 to create it";
  }
  if (expected.Width() != frame.Width() || expected.Height() != frame.Height()) {
    return ::testing::AssertionFailure() << name << ": golden is " << expected.Width() << " x "
                                         << expected.Height() << ", frame is " << frame.Width()
                                         << " x " << frame.Height();
  }

  long differing = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < frame.Height(); ++y) {
    for (int x = 0; x < frame.Width(); ++x) {
      if ((expected.ScanLine(y)[x] & 0xFFFFFF) != (frame.ScanLine(y)[x] & 0xFFFFFF) &&
          differing++ == 0) {
        firstX = x, firstY = y;
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();

  // Differing pixels in red over a dimmed copy of the golden show where the differences sit.
  const auto diff = [&](int x, int y) -> std::uint32_t {
    const std::uint32_t want = expected.ScanLine(y)[x] & 0xFFFFFF;
    return want != (frame.ScanLine(y)[x] & 0xFFFFFF) ? 0xFF0000u : (want >> 2) & 0x3F3F3F;
  };
  // Beside the test binary, in the build tree, wherever the run was started from.
  const std::filesystem::path outDir =
      std::filesystem::path(ExtractFilePath(ParamStr0())) / "golden-failures";
  std::filesystem::create_directories(outDir);
  const std::filesystem::path actualPath = outDir / (name + ".actual.png");
  const std::filesystem::path diffPath = outDir / (name + ".diff.png");
  testpng::WriteFile(actualPath, testpng::EncodePng(frame));
  testpng::WriteFile(diffPath, testpng::EncodePng(frame.Width(), frame.Height(), diff, false));
  return ::testing::AssertionFailure()
         << name << ": " << differing << " pixels differ from " << golden << " (first at "
         << firstX << ", " << firstY << "); wrote " << std::filesystem::absolute(actualPath)
         << " and " << std::filesystem::absolute(diffPath);
}
