// PNG decoding through the Windows Imaging Component, after the shared whole-file check:
// WIC lets some damage through (a wrong chunk checksum, surplus rows) that the other
// backends' decoders refuse, so a picture is turned away before WIC sees it.
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/common/png_vet.h"
#include "platform/images.h"
#include "platform/win32/win_api.h"

using platcommon::PngFileAcceptable;
using platcommon::PngHeaderAcceptable;

namespace {
bool Decode(const unsigned char* data, std::size_t size, int& w, int& h,
            std::vector<std::uint32_t>& pixels) {
  return data != nullptr && size <= UINT_MAX && PngFileAcceptable(data, size) &&
         w32::DecodePng(data, size, w, h, pixels);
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
  // The path is UTF-8; a plain string would be read in the local code page.
  std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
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
