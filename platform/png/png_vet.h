#pragma once
// Checks a PNG's signature and header, and then the whole file, before any decoder sees
// it.
#include <cstddef>
#include <cstdint>

namespace png {

// Bytes a header check needs: the signature, then the IHDR chunk's length, type, width
// and height.
constexpr std::size_t PngHeaderSize = 8 + 4 + 4 + 8;

// True when the bytes open a PNG whose declared size is within TPngImage's limits. A
// decoder allocates its whole picture from these two numbers, so they are vetted first.
bool PngHeaderAcceptable(const unsigned char* h, std::size_t n);

// True when the whole file is a PNG that any decoder reads without a complaint: the
// header passes PngHeaderAcceptable with valid depth, colour type and methods; every
// chunk is whole and its checksum right; the critical chunks are IHDR first, a palette
// where one is needed or allowed, one run of IDAT and IEND last (anything after it is ignored); a
// transparency chunk fits its colour type; and the image data is one complete zlib
// stream (its checksum right) that holds exactly the rows the header promises, each
// with a known filter. Decoders differ in what they let through and some print what
// they find, so a picture is checked here first. May be called on any bytes; allocates
// at most a 32 KB window.
bool PngFileAcceptable(const unsigned char* data, std::size_t n);

}  // namespace png
