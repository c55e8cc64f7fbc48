/*
 * Builds PNG files byte by byte for the tests, both valid pictures and ones broken in a single
 * chosen way, and handles the temporary files they travel in. Pixels become rows led by a filter
 * byte, the rows are wrapped in a zlib stream, and the stream goes into an IDAT chunk between IHDR
 * and IEND. Each layer seals the one inside it with a checksum, so a damaged case must spoil its
 * layer before the outer ones are added if their checksums are to stay right.
 */
#include "tests/support/png_write.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>

#include "platform/graphics.h"
#include "platform/png_image.h"

namespace testpng {
namespace {
void PutBE32(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

// The length counts the data alone, while the checksum covers type and data but not the length;
// hence the joined body. `type` must have at least four characters.
void PutChunk(Bytes& out, const char* type, const Bytes& data) {
  PutBE32(out, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBE32(out, Crc32(body.data(), body.size()));
}

Bytes Signature() { return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }

Bytes Header(std::uint32_t w, std::uint32_t h, unsigned char colourType) {
  Bytes ihdr;
  PutBE32(ihdr, w);
  PutBE32(ihdr, h);
  // Bit depth, colour type, then compression, filter method and interlace, all 0. With the two
  // sides this makes the 13 bytes IHDR must have.
  ihdr.insert(ihdr.end(), {8, colourType, 0, 0, 0});
  return ihdr;
}

// A zlib stream of stored blocks (at most 65535 bytes each) around `raw`.
Bytes Stored(const Bytes& raw) {
  Bytes z = {0x78, 0x01};
  std::size_t at = 0;
  // The body runs once even for empty `raw`, because a stream needs a final block: 01 00 00 FF FF.
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    // Block lengths are little-endian, unlike the big-endian numbers elsewhere in a PNG. A block
    // of 601 bytes (0x0259) gives 59 02, then the complement A6 FD.
    z.push_back(static_cast<unsigned char>(n));
    z.push_back(static_cast<unsigned char>(n >> 8));
    z.push_back(static_cast<unsigned char>(~n));
    z.push_back(static_cast<unsigned char>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  // The checksum is taken over the uncompressed bytes, without the block headers.
  PutBE32(z, Adler32(raw.data(), raw.size()));
  return z;
}

// The rows of a w x h RGB picture of Noise, each with filter byte 0.
Bytes NoiseRows(int w, int h) {
  Bytes raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = Noise(x, y);
      raw.insert(raw.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                             static_cast<unsigned char>(p)});
    }
  }
  return raw;
}

// A PNG of the given header fields and zlib stream, every chunk's checksum right.
Bytes Assemble(const Bytes& ihdr, const Bytes& zlib) {
  Bytes out = Signature();
  PutChunk(out, "IHDR", ihdr);
  PutChunk(out, "IDAT", zlib);
  PutChunk(out, "IEND", {});
  return out;
}
}  // namespace

std::uint32_t Crc32(const unsigned char* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // The subtraction turns the low bit into a mask of all ones or all zeros, so the polynomial is
    // applied only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

std::uint32_t Adler32(const unsigned char* p, std::size_t n) {
  std::uint32_t a = 1, b = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Reducing at every step keeps both sums below 65521, so each fits its 16-bit half. The single
    // byte 97 gives a = 98 and b = 98, thus 0x00620062; no bytes give 1.
    a = (a + p[i]) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

Bytes EncodePng(int w, int h, const std::function<std::uint32_t(int, int)>& pixel, bool alpha) {
  Bytes raw;
  raw.reserve(static_cast<std::size_t>(h) * (1 + static_cast<std::size_t>(w) * (alpha ? 4 : 3)));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = pixel(x, y);
      raw.push_back(static_cast<unsigned char>(p >> 16));
      raw.push_back(static_cast<unsigned char>(p >> 8));
      raw.push_back(static_cast<unsigned char>(p));
      // PNG stores alpha last, though it is the top byte of the pixel word.
      if (alpha) raw.push_back(static_cast<unsigned char>(p >> 24));
    }
  }
  Bytes out = Signature();
  PutChunk(out, "IHDR", Header(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), alpha ? 6 : 2));
  PutChunk(out, "IDAT", Stored(raw));
  PutChunk(out, "IEND", {});
  return out;
}

Bytes EncodePng(const TBitmap& frame) {
  // Alpha is off because the top byte of these words is 0, which would read as fully transparent.
  return EncodePng(frame.Width(), frame.Height(), [&](int x, int y) { return frame.ScanLine(y)[x]; }, false);
}

Bytes ClaimingPng(std::uint32_t w, std::uint32_t h) {
  Bytes out = Signature();
  PutChunk(out, "IHDR", Header(w, h, 2));
  // Four bytes cannot hold a two-byte zlib header, any deflate data and the four-byte Adler sum,
  // yet the chunk's own checksum is right.
  PutChunk(out, "IDAT", {0x78, 0x9C, 0x63, 0x60});
  PutChunk(out, "IEND", {});
  return out;
}

Bytes ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened gives empty Bytes, just as an empty file does.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool WriteFile(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

// Only the name is made, not the file. The atomic counter gives concurrent calls different
// numbers.
std::filesystem::path UniqueTempPath(const std::string& stem, const std::string& extension) {
  // The clock at first use tells processes apart, the counter calls within one.
  static const auto process = std::chrono::steady_clock::now().time_since_epoch().count();
  static std::atomic<int> counter{0};
  return std::filesystem::temp_directory_path() /
         (stem + "-" + std::to_string(process) + "-" + std::to_string(counter++) + extension);
}

std::uint32_t Noise(int x, int y) {
  // The casts make the products wrap as unsigned arithmetic; signed overflow would be undefined.
  std::uint32_t v = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return 0xFF000000u | (v & 0xFFFFFF);
}

// Each case builds its bytes only when `make` is called. Those that use `good` capture it by copy,
// since they outlive this function.
std::vector<BadPngCase> BadPngCases() {
  const auto good = [] { return EncodePng(200, 120, Noise); };
  return {
      {"empty", [] { return Bytes{}; }},
      {"not a PNG", [] { return Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}; }},
      {"a BMP", [] {
         Bytes b(40, 0);
         b[0] = 'B';
         b[1] = 'M';
         return b;
       }},
      {"cut inside the header", [=] {
         Bytes b = good();
         // Twenty bytes are the signature, IHDR's length and type, and the width; the height is
         // gone.
         b.resize(20);
         return b;
       }},
      {"cut in the image data", [=] {
         Bytes b = good();
         b.resize(b.size() / 2);
         return b;
       }},
      {"image data damaged", [=] {
         Bytes b = good();
         // Half of the 96193 bytes is 48096, which puts the damage at raw bytes 48048 to 48111,
         // inside the first stored block. Block lengths stay intact, but row 60's filter byte, at
         // 60 * 801 = 48060, is hit along with pixels.
         for (std::size_t i = b.size() / 2; i < b.size() / 2 + 64; ++i) b[i] ^= 0x5A;
         return b;
       }},
      // Damage that only a look at the whole file finds: every case below has a header
      // that passes, and all but the first have every chunk's checksum right.
      {"a chunk's checksum wrong", [=] {
         Bytes b = good();
         b[8 + 8 + 13 + 3] ^= 0x01;  // the last byte of IHDR's checksum
         return b;
       }},
      {"compressed stream broken", [] {
         Bytes z = Stored(NoiseRows(200, 120));
         z[5] ^= 0x01;  // a stored block's length no longer matches its complement
         return Assemble(Header(200, 120, 2), z);
       }},
      {"compressed data's checksum wrong", [] {
         Bytes z = Stored(NoiseRows(200, 120));
         // The stream ends with its Adler sum; Assemble then computes the chunk checksum over the
         // altered byte.
         z.back() ^= 0x01;
         return Assemble(Header(200, 120, 2), z);
       }},
      {"fewer rows than the header promises", [] {
         // The stream is complete in itself, 119 * 601 = 71519 bytes, but the header calls for
         // 72120.
         return Assemble(Header(200, 120, 2), Stored(NoiseRows(200, 119)));
       }},
      {"more rows than the header promises", [] {
         return Assemble(Header(200, 120, 2), Stored(NoiseRows(200, 121)));
       }},
      {"a row with an unknown filter", [] {
         Bytes raw = NoiseRows(200, 120);
         // A row takes 601 bytes, so this is the filter byte of the fourth row; the defined
         // filters are 0 to 4.
         raw[3 * (1 + 200 * 3)] = 5;
         return Assemble(Header(200, 120, 2), Stored(raw));
       }},
      {"no end chunk", [=] {
         Bytes b = good();
         // An empty chunk is 12 bytes: length, type and checksum.
         b.erase(b.end() - 12, b.end());
         return b;
       }},
      {"an unknown critical chunk", [] {
         Bytes out = Signature();
         PutChunk(out, "IHDR", Header(200, 120, 2));
         // A capital first letter marks a chunk as critical, so a decoder that does not know it
         // may not skip it.
         PutChunk(out, "ZZZZ", {1, 2, 3});
         PutChunk(out, "IDAT", Stored(NoiseRows(200, 120)));
         PutChunk(out, "IEND", {});
         return out;
       }},
      {"a palette picture without a palette", [] {
         // One filter byte and 200 one-byte indices make 201 per row, so the data size fits and
         // only the palette is lacking.
         return Assemble(Header(200, 120, 3), Stored(Bytes(120 * 201, 0)));
       }},
      {"an impossible bit depth", [] {
         Bytes ihdr = Header(200, 120, 2);
         ihdr[8] = 4;  // RGB comes in 8 or 16 bits only
         // 200 pixels of three 4-bit samples fill 300 bytes, plus the filter byte; the depth is
         // the sole fault.
         return Assemble(ihdr, Stored(Bytes(120 * 301, 0)));
       }},
      {"zero width", [] { return ClaimingPng(0, 10); }},
      {"both sides enormous", [] { return ClaimingPng(100000, 100000); }},
      {"one side too long", [] { return ClaimingPng(TPngImage::MaxSide + 1, 16); }},
      {"sides allowed, too many pixels", [] { return ClaimingPng(8193, 8192); }},
      {"wider than a 32-bit int", [] { return ClaimingPng(0x80000000u, 1); }},
  };
}

// The data lives for one pass and the file is overwritten by the next, so `check` must keep
// neither a reference to the bytes nor rely on the file later.
void ForEachBadPng(const std::function<void(const char* name, const Bytes& data,
                                            const std::filesystem::path& file)>& check) {
  const auto file = UniqueTempPath("kalvern-bad", ".png");
  for (const BadPngCase& c : BadPngCases()) {
    const Bytes b = c.make();
    WriteFile(file, b);
    check(c.name, b, file);
  }
  std::filesystem::remove(file);
}

}  // namespace testpng
