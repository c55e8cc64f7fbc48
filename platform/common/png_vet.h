#pragma once
// Checks a PNG's signature and header before any decoder sees it. Shared by every
// backend: no system calls.
#include <cstddef>

namespace platcommon {

// Bytes a header check needs: the signature, then the IHDR chunk's length, type, width
// and height.
constexpr std::size_t PngHeaderSize = 8 + 4 + 4 + 8;

// True when the bytes open a PNG whose declared size is within TPngImage's limits. A
// decoder allocates its whole picture from these two numbers, so they are vetted first.
bool PngHeaderAcceptable(const unsigned char* h, std::size_t n);

}  // namespace platcommon
