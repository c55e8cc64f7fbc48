// PNG decoding with stb_image (Debian's libstb-dev), after the shared whole-file check: it
// decodes synchronously from memory, which the browser's own decoders do not offer, and a
// damaged picture is turned away before it.
#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/common/png_vet.h"
#include "platform/images.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>

using platcommon::PngFileAcceptable;
using platcommon::PngHeaderAcceptable;

namespace {
struct StbiFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// Checks, then decodes a whole PNG in memory into straight-alpha ARGB words.
bool Decode(const unsigned char* data, std::size_t size, int& width, int& height,
            std::vector<std::uint32_t>& pixels) {
  if (size > static_cast<std::size_t>(INT_MAX) || !PngFileAcceptable(data, size)) return false;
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
}  // namespace

bool TPngImage::LoadFromStream(const TResourceStream& stream) {
  Clear();
  if (!Decode(stream.Memory(), stream.Size(), width_, height_, pixels_)) {
    Clear();
    return false;
  }
  return true;
}

bool TPngImage::LoadFromFile(const std::string& path) {
  Clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  unsigned char header[platcommon::PngHeaderSize];
  // The header first, so a file claiming an enormous picture is never read in whole.
  if (!in.read(reinterpret_cast<char*>(header), sizeof header) ||
      !PngHeaderAcceptable(header, sizeof header))
    return false;
  in.seekg(0);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  if (!Decode(bytes.data(), bytes.size(), width_, height_, pixels_)) {
    Clear();
    return false;
  }
  return true;
}
