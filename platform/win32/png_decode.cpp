// PNG decoding through the Windows Imaging Component, after the shared header check.
#include <filesystem>
#include <fstream>

#include "platform/common/png_vet.h"
#include "platform/images.h"
#include "platform/win32/win_api.h"

using platcommon::PngHeaderAcceptable;
using platcommon::PngHeaderSize;

bool TPngImage::LoadFromStream(const TResourceStream& stream) {
  Clear();
  if (stream.Memory() == nullptr || !PngHeaderAcceptable(stream.Memory(), stream.Size())) return false;
  if (!w32::DecodePng(stream.Memory(), stream.Size(), width_, height_, pixels_)) {
    Clear();
    return false;
  }
  return true;
}

bool TPngImage::LoadFromFile(const std::string& path) {
  Clear();
  {
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
    unsigned char header[PngHeaderSize];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) ||
        !PngHeaderAcceptable(header, sizeof header))
      return false;
  }
  if (!w32::DecodePngFile(path, width_, height_, pixels_)) {
    Clear();
    return false;
  }
  return true;
}
