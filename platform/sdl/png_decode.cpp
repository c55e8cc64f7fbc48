// PNG decoding through SDL_image, after the shared header check.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/common/png_vet.h"
#include "platform/images.h"

using platcommon::PngHeaderAcceptable;
using platcommon::PngHeaderSize;

namespace {
struct RWopsClose {
  void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
using RWopsPtr = std::unique_ptr<SDL_RWops, RWopsClose>;

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;


// Decodes the PNG at the stream's current position into straight-alpha ARGB words.
bool Decode(SDL_RWops* rw, int& width, int& height, std::vector<std::uint32_t>& pixels) {
  SurfacePtr decoded(IMG_LoadPNG_RW(rw));
  if (!decoded) return false;
  SurfacePtr argb(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb) return false;
  decoded.reset();
  const int w = argb->w, h = argb->h;
  if (w <= 0 || h <= 0) return false;
  pixels.resize(static_cast<std::size_t>(w) * h);
  const auto* base = static_cast<const unsigned char*>(argb->pixels);
  for (int y = 0; y < h; ++y) {
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * w, base + std::size_t(y) * argb->pitch,
                static_cast<std::size_t>(w) * 4);
  }
  width = w;
  height = h;
  return true;
}

}  // namespace

bool TPngImage::LoadFromStream(const TResourceStream& stream) {
  Clear();
  if (stream.Memory() == nullptr || !PngHeaderAcceptable(stream.Memory(), stream.Size())) return false;
  RWopsPtr rw(SDL_RWFromConstMem(stream.Memory(), static_cast<int>(std::min<std::size_t>(
                                                      stream.Size(), SDL_MAX_SINT32))));
  if (!rw || !Decode(rw.get(), width_, height_, pixels_)) {
    Clear();
    return false;
  }
  return true;
}

bool TPngImage::LoadFromFile(const std::string& path) {
  Clear();
  RWopsPtr rw(SDL_RWFromFile(path.c_str(), "rb"));
  if (!rw) return false;
  unsigned char header[PngHeaderSize];
  if (SDL_RWread(rw.get(), header, 1, sizeof header) != sizeof header ||
      !PngHeaderAcceptable(header, sizeof header) || SDL_RWseek(rw.get(), 0, RW_SEEK_SET) != 0) {
    return false;
  }
  if (!Decode(rw.get(), width_, height_, pixels_)) {
    Clear();
    return false;
  }
  return true;
}

