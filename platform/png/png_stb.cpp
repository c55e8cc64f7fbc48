// PNG decoding with stb_image (Debian's libstb-dev), after the whole-file check: the
// check turns every damaged file away before decoding, and the decoder reports to us
// alone, so nothing about a bad picture reaches the terminal.
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/png/png_decode.h"
#include "platform/png_image.h"

namespace {
std::atomic<void (*)(std::size_t)> g_watch{nullptr};

void Watch(std::size_t bytes) {
  if (void (*watch)(std::size_t) = g_watch.load()) watch(bytes);
}
void* Allocate(std::size_t bytes) {
  Watch(bytes);
  return std::malloc(bytes);
}
void* Reallocate(void* p, std::size_t bytes) {
  Watch(bytes);
  return std::realloc(p, bytes);
}
}  // namespace

#define STBI_MALLOC(bytes) Allocate(bytes)
#define STBI_REALLOC(p, bytes) Reallocate(p, bytes)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS (TPngImage::MaxSide)
#include <stb_image.h>

namespace {
struct StbiFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};
}  // namespace

bool png::DecodeVetted(const unsigned char* data, std::size_t size, int& width, int& height,
                       std::vector<std::uint32_t>& pixels) {
  pixels.clear();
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

void platform_testing::WatchPngAllocations(void (*watch)(std::size_t)) { g_watch.store(watch); }
