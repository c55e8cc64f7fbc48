// Loading a PNG image, the same on every backend: the header is vetted before a file is
// read in whole, the whole file before any decoder sees it, and a failure leaves the image
// empty.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/png/png_decode.h"
#include "platform/png/png_vet.h"
#include "platform/png_image.h"

using png::DecodeVetted;
using png::PngFileAcceptable;
using png::PngHeaderAcceptable;

namespace {
bool Decode(const unsigned char* data, std::size_t size, int& width, int& height,
            std::vector<std::uint32_t>& pixels) {
  return data != nullptr && PngFileAcceptable(data, size) &&
         DecodeVetted(data, size, width, height, pixels) && width > 0 && height > 0;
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
  // The path is UTF-8; a plain string would be read in the local code page on Windows.
  std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
  if (!in) return false;
  // The header first, so a file claiming an enormous picture is never read in whole.
  unsigned char header[png::PngHeaderSize];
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
