// PNG header vetting.
#include "platform/common/png_vet.h"

#include <cstdint>
#include <cstring>

#include "platform/images.h"

namespace platcommon {
namespace {

constexpr unsigned char PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

}  // namespace

bool PngHeaderAcceptable(const unsigned char* h, std::size_t n) {
  if (n < PngHeaderSize || std::memcmp(h, PngSignature, sizeof PngSignature) != 0) return false;
  if (BigEndian32(h + 8) != 13 || std::memcmp(h + 12, "IHDR", 4) != 0) return false;
  const std::uint32_t w = BigEndian32(h + 16), ht = BigEndian32(h + 20);
  if (w == 0 || ht == 0) return false;
  if (w > static_cast<std::uint32_t>(TPngImage::MaxSide) ||
      ht > static_cast<std::uint32_t>(TPngImage::MaxSide))
    return false;
  return static_cast<std::int64_t>(w) * ht <= TPngImage::MaxPixels;
}

}  // namespace platcommon
