// PNG decoding with stb_image (Debian's libstb-dev), after the shared whole-file check:
// the check turns every damaged file away before decoding, and the decoder reports to us
// alone, so nothing about a bad picture reaches the terminal. Included by each backend
// that decodes this way, after it has chosen stb_image's allocator (STBI_MALLOC and its
// kin) if it wants its own.
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/png/png_vet.h"
#include "platform/images.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>

namespace {
struct StbiFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};
}  // namespace

namespace png {
// Decodes vetted PNG data with stb_image; a driver's DecodePng calls it.
bool StbDecodePng(const unsigned char* data, std::size_t size, int& width, int& height,
                  std::vector<std::uint32_t>& pixels);
}  // namespace png

bool png::StbDecodePng(const unsigned char* data, std::size_t size, int& width,
                              int& height, std::vector<std::uint32_t>& pixels) {
  if (size > static_cast<std::size_t>(INT_MAX)) return false;
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<stbi_uc, StbiFree> rgba(
      stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4));
  if (!rgba || w <= 0 || h <= 0) return false;
  pixels.resize(static_cast<std::size_t>(w) * h);
  const stbi_uc* p = rgba.get();
  for (std::uint32_t& out : pixels) {
    out = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    p += 4;
  }
  width = w;
  height = h;
  return true;
}
