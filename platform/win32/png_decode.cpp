// PNG decoding through the Windows Imaging Component, after the shared whole-file check:
// WIC lets some damage through (a wrong chunk checksum, surplus rows) that the other
// backends' decoders refuse, so a picture is turned away before WIC sees it.
#include <climits>
#include <vector>

#include "platform/common/png_vet.h"
#include "platform/images.h"
#include "platform/win32/win_api.h"

bool platcommon::DecodeVettedPng(const unsigned char* data, std::size_t size, int& w, int& h,
                                 std::vector<std::uint32_t>& pixels) {
  return size <= UINT_MAX && w32::DecodePng(data, size, w, h, pixels);
}
