// Golden frame comparison over SDL2_image's PNG reader and writer.
#include "tests/golden.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/graphics.h"
#include "platform/runtime.h"

namespace {
// Compares a rendered frame with a stored PNG, pixel by pixel and with no tolerance. The frame is
// first copied into an SDL surface; then, depending on an environment variable, that surface
// either becomes the new golden or is checked against the loaded one. A mismatch leaves the frame
// and a difference picture on disk and names both in the failure message. Surfaces are held in
// owning pointers, so every early return frees them.
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The bitmap keeps 0x00RRGGBB words, which is SDL's RGB888 layout.
SurfacePtr SurfaceOf(const TBitmap& frame) {
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, frame.Width(), frame.Height(), 32,
                                              SDL_PIXELFORMAT_RGB888));
  if (!s) return s;
  // Copied row by row because SDL may pad its rows: the pitch is in bytes and can be larger than
  // width * 4.
  for (int y = 0; y < frame.Height(); ++y) {
    std::memcpy(static_cast<std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch,
                frame.ScanLine(y), static_cast<std::size_t>(frame.Width()) * 4);
  }
  return s;
}

// Reads a whole 32-bit word with no bounds check, so the surface must have 4 bytes per pixel and x
// and y must lie inside it.
std::uint32_t PixelAt(const SDL_Surface* s, int x, int y) {
  return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                static_cast<std::size_t>(y) * s->pitch)[x];
}

void SetPixelAt(SDL_Surface* s, int x, int y, std::uint32_t v) {
  reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                   static_cast<std::size_t>(y) * s->pitch)[x] = v;
}

std::filesystem::path GoldenPath(const std::string& name) {
  return std::filesystem::path(KALVERN_TEST_DATA) / "golden" / (name + ".png");
}
}  // namespace

::testing::AssertionResult MatchesGolden(const TBitmap& frame, const std::string& name) {
  const std::filesystem::path golden = GoldenPath(name);
  SurfacePtr actual = SurfaceOf(frame);
  if (!actual) return ::testing::AssertionFailure() << "cannot make a surface: " << SDL_GetError();

  // Only the exact value 1 rewrites the golden. This comes before the load, so a golden that does
  // not exist yet can be created, and nothing is compared in that run.
  const char* update = std::getenv("KALVERN_UPDATE_GOLDEN");
  if (update && std::strcmp(update, "1") == 0) {
    std::filesystem::create_directories(golden.parent_path());
    if (IMG_SavePNG(actual.get(), golden.c_str()) != 0) {
      return ::testing::AssertionFailure() << "cannot write " << golden << ": " << IMG_GetError();
    }
    return ::testing::AssertionSuccess();
  }

  SurfacePtr loaded(IMG_Load(golden.c_str()));
  if (!loaded) {
    return ::testing::AssertionFailure()
           << "no golden frame " << golden << " (" << IMG_GetError()
           << "); run with KALVERN_UPDATE_GOLDEN=1 to create it";
  }
  // A PNG loads in whatever pixel format suits its contents, perhaps 24-bit or with a palette;
  // PixelAt needs the 32-bit layout of the frame.
  SurfacePtr expected(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGB888, 0));
  if (!expected) return ::testing::AssertionFailure() << "cannot convert " << golden;
  // Must come before the pixel loop, which uses the frame's size to index both surfaces.
  if (expected->w != frame.Width() || expected->h != frame.Height()) {
    return ::testing::AssertionFailure() << name << ": golden is " << expected->w << " x "
                                         << expected->h << ", frame is " << frame.Width() << " x "
                                         << frame.Height();
  }

  // The difference picture is only an aid: if it cannot be made, the comparison still runs and
  // counts.
  SurfacePtr diff(SDL_CreateRGBSurfaceWithFormat(0, frame.Width(), frame.Height(), 32,
                                                 SDL_PIXELFORMAT_RGB888));
  long differing = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < frame.Height(); ++y) {
    for (int x = 0; x < frame.Width(); ++x) {
      // The top byte of an RGB888 word carries no colour, so it is masked off and cannot cause a
      // mismatch.
      const std::uint32_t want = PixelAt(expected.get(), x, y) & 0xFFFFFF;
      const std::uint32_t got = PixelAt(actual.get(), x, y) & 0xFFFFFF;
      if (want != got) {
        // The count is still 0 only at the first mismatch, which in this scan order is the
        // leftmost one in the topmost differing row.
        if (differing++ == 0) firstX = x, firstY = y;
        // Full red stands out because matching pixels are cut to a quarter, at most 0x3F a
        // channel: 0xC08040 becomes 0x302010.
        if (diff) SetPixelAt(diff.get(), x, y, 0xFF0000);
      } else if (diff) {
        // A dimmed copy of the golden shows where the differences sit.
        SetPixelAt(diff.get(), x, y, (want >> 2) & 0x3F3F3F);
      }
    }
  }
  // Returns before the output folder is made, so a matching frame writes nothing.
  if (differing == 0) return ::testing::AssertionSuccess();

  // Beside the test binary, in the build tree, wherever the run was started from.
  const std::filesystem::path outDir =
      std::filesystem::path(ExtractFilePath(ParamStr0())) / "golden-failures";
  std::filesystem::create_directories(outDir);
  const std::filesystem::path actualPath = outDir / (name + ".actual.png");
  const std::filesystem::path diffPath = outDir / (name + ".diff.png");
  IMG_SavePNG(actual.get(), actualPath.c_str());
  if (diff) IMG_SavePNG(diff.get(), diffPath.c_str());
  return ::testing::AssertionFailure()
         << name << ": " << differing << " pixels differ from " << golden << " (first at "
         << firstX << ", " << firstY << "); wrote " << std::filesystem::absolute(actualPath)
         << " and " << std::filesystem::absolute(diffPath);
}
