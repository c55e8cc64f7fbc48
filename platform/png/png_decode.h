#pragma once
// Decoding a PNG that has passed the whole-file check (png_vet.h): stb_image, compiled
// in (png_stb.cpp), unless the backend decodes with the system's own decoder (Win32:
// the Windows Imaging Component) and defines this itself.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace png {

// Decodes data that PngFileAcceptable accepted into straight-alpha 0xAARRGGBB words, row
// by row. False, with pixels cleared, when the decoder refuses it. Needs no display: a
// picture decodes before anything else has started.
bool DecodeVetted(const unsigned char* data, std::size_t n, int& width, int& height,
                  std::vector<std::uint32_t>& pixels);

}  // namespace png

namespace platform_testing {
// Test seam: from now on each allocation the built-in decoder asks for passes its size in
// bytes to watch, on the decoding thread (null: to nobody).
void WatchPngAllocations(void (*watch)(std::size_t bytes));
}  // namespace platform_testing
