#pragma once
// A small PNG writer for tests: 8-bit RGB or RGBA, image data in stored (uncompressed)
// deflate blocks. It lets the tests make pictures and write frames without any decoder
// library, so what a backend decodes is checked against bytes the test itself controls.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class TBitmap;

namespace testpng {
using Bytes = std::vector<unsigned char>;

// The PNG of a w x h picture; pixel(x, y) gives 0xAARRGGBB. With alpha false the file is
// RGB and the alpha byte is dropped.
Bytes EncodePng(int w, int h, const std::function<std::uint32_t(int, int)>& pixel, bool alpha = true);
// The bitmap's 0x00RRGGBB words as an RGB PNG.
Bytes EncodePng(const TBitmap& frame);

// A well-formed PNG start for a w x h RGB picture whose image data ends after a few
// bytes: a decoder that trusts the header sizes its picture first and fails later.
Bytes ClaimingPng(std::uint32_t w, std::uint32_t h);

std::uint32_t Crc32(const unsigned char* p, std::size_t n);
std::uint32_t Adler32(const unsigned char* p, std::size_t n);

Bytes ReadFile(const std::filesystem::path& p);
bool WriteFile(const std::filesystem::path& p, const Bytes& b);
// A path in the temporary folder that no other test process uses at the same time.
std::filesystem::path UniqueTempPath(const std::string& stem, const std::string& extension);

// A deterministic picture with no two neighbours alike, fully opaque.
std::uint32_t Noise(int x, int y);

// Data no PNG decoder may accept, each named; `good` is a valid 200 x 120 picture the
// damaged cases start from.
struct BadPngCase {
  const char* name;
  std::function<Bytes()> make;
};
std::vector<BadPngCase> BadPngCases();
// Hands check each bad case's name and bytes, and a file holding the same bytes, for the
// tests that load both ways: one temporary file, written again for each case and removed
// at the end.
void ForEachBadPng(const std::function<void(const char* name, const Bytes& data,
                                            const std::filesystem::path& file)>& check);
}  // namespace testpng
