// The whole-file PNG check: every sound way of writing a picture passes, and damage that
// only a look at the whole file finds is caught (the shared bad-picture table covers the
// rest through each backend's decoder).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/png/png_vet.h"
#include "tests/support/png_write.h"

namespace {
using testpng::Bytes;
using png::PngFileAcceptable;

// Shifts of 24, 16, 8 and 0 send the top byte first, the order PNG uses for lengths, sizes and
// CRCs and zlib for its closing Adler-32.
void PutBE32(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

// The length counts the data alone, while the CRC covers type and data together, so those two are
// joined in `body` first. The CRC is computed from whatever is passed in, so a chunk with bad
// content still carries a right checksum and has to be refused for its content.
void PutChunk(Bytes& out, const std::string& type, const Bytes& data) {
  PutBE32(out, static_cast<std::uint32_t>(data.size()));
  Bytes body(type.begin(), type.end());
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBE32(out, testpng::Crc32(body.data(), body.size()));
}

// Writes deflate's bits least significant first; Huffman codes go most significant first.
struct BitWriter {
  Bytes out;
  std::uint32_t bits = 0;
  int count = 0;
  // Takes the low `n` bits of `v`, lowest first, and passes a byte to `out` each time eight have
  // gathered. Block headers are written this way.
  void Put(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
      bits |= ((v >> i) & 1u) << count;
      // The commas keep all three actions under the `if`: the byte is stored and the gatherer
      // emptied only when it is full.
      if (++count == 8) out.push_back(static_cast<unsigned char>(bits)), bits = 0, count = 0;
    }
  }
  // Hands over one bit at a time from the top, since Put reads only bit 0 of the shifted value.
  // Code(1, 7) thus writes six zeros and then a one.
  void Code(std::uint32_t code, int n) {
    for (int i = n - 1; i >= 0; --i) Put(code >> i, 1);
  }
  // Fills the last, partly used byte with zero bits. Call it once, after the last code: it leaves
  // `bits` and `count` as they are, so a second call would append the byte again.
  Bytes Done() {
    if (count > 0) out.push_back(static_cast<unsigned char>(bits));
    return out;
  }
};

// One block with the fixed codes: runs of a byte become copies at distance 1 (lengths 3
// to 10), the rest literals.
Bytes FixedHuffman(const Bytes& raw) {
  BitWriter w;
  w.Put(1, 1);  // last block
  w.Put(1, 2);  // fixed codes
  // The fixed table gives literals 0 to 143 eight bits, from 0x30, and 144 to 255 nine bits, from
  // 0x190.
  auto literal = [&](unsigned v) {
    if (v < 144) w.Code(0x30 + v, 8); else w.Code(0x190 + (v - 144), 9);
  };
  // `i` moves on by a whole run or by one literal. Every byte of a run is compared with raw[i -
  // 1], the byte a copy at distance 1 repeats, so the first byte of the data is always a literal.
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t run = 0;
    while (i > 0 && i + run < raw.size() && run < 10 && raw[i + run] == raw[i - 1]) ++run;
    if (run >= 3) {
      // Stopping at 10 keeps to the length symbols that take no extra bits: a run of 3 gives code
      // 1 (symbol 257), a run of 10 gives code 8 (symbol 264).
      w.Code(static_cast<std::uint32_t>(1 + (run - 3)), 7);  // length symbols 257..264
      w.Code(0, 5);                                           // distance 1
      i += run;
    } else {
      literal(raw[i++]);
    }
  }
  w.Code(0, 7);  // end of block
  Bytes z = {0x78, 0x01};
  const Bytes body = w.Done();
  z.insert(z.end(), body.begin(), body.end());
  // The checksum is taken over the uncompressed bytes, not over the deflate data before it.
  PutBE32(z, testpng::Adler32(raw.data(), raw.size()));
  return z;
}

// Stored blocks of at most `block` bytes.
Bytes Stored(const Bytes& raw, std::size_t block = 65535) {
  Bytes z = {0x78, 0x01};
  std::size_t at = 0;
  // Testing at the end gives empty input its one final block of length 0.
  do {
    const std::size_t n = std::min(raw.size() - at, block);
    // Bit 0 marks the last block and the two type bits stay 0 for stored. The other five bits pad
    // to the byte boundary where the length starts.
    z.push_back(at + n == raw.size() ? 1 : 0);
    // The length goes low byte first, then its complement, which a reader can check it against.
    z.insert(z.end(), {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                       static_cast<unsigned char>(~n), static_cast<unsigned char>(~n >> 8)});
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  PutBE32(z, testpng::Adler32(raw.data(), raw.size()));
  return z;
}

// An aggregate, so the cases can write {5, 3, 6, 16} for width, height, colour type and depth;
// what they omit falls back to a 5 x 3 RGB picture of 8 bits, not interlaced.
struct Picture {
  std::uint32_t w = 5, h = 3;
  int colourType = 2, depth = 8;
  bool interlaced = false;
};

// Grey (0) and palette (3) fall through to one sample per pixel.
int Channels(int colourType) {
  return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
}

// The rows the picture's passes hold, counted pixel by pixel; filters cycle through all
// five kinds, and the bytes repeat in runs so copies occur.
Bytes Rows(const Picture& p) {
  struct Pass {
    std::uint32_t x0, y0, dx, dy;
  };
  // Each pass is a start and a step in x and y. The seven are PNG's Adam7 order; a plain picture
  // is one pass that takes every pixel.
  const std::vector<Pass> passes =
      p.interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                   : std::vector<Pass>{{0, 0, 1, 1}};
  Bytes raw;
  int row = 0;
  for (const Pass& pass : passes) {
    std::uint32_t cols = 0, rows = 0;
    for (std::uint32_t x = pass.x0; x < p.w; x += pass.dx) ++cols;
    for (std::uint32_t y = pass.y0; y < p.h; y += pass.dy) ++rows;
    // A pass without columns holds no filter bytes either. In a 3 x 2 picture the second pass
    // starts at x = 4 but still counts one row, which would add a stray byte here.
    if (cols == 0) continue;
    // Rounds each row up to whole bytes: 13 pixels of 1 bit take (13 + 7) / 8 = 2 bytes.
    const std::size_t bytes = (cols * static_cast<std::size_t>(Channels(p.colourType) * p.depth) + 7) / 8;
    for (std::uint32_t r = 0; r < rows; ++r, ++row) {
      // `row` runs on across the passes, so even passes of one or two rows get different filters.
      raw.push_back(static_cast<unsigned char>(row % 5));
      // The value changes every four bytes, so FixedHuffman finds a literal followed by a run of
      // at least 3.
      for (std::size_t i = 0; i < bytes; ++i) raw.push_back(static_cast<unsigned char>((i / 4) * 37 + row));
    }
  }
  return raw;
}

Bytes Header(const Picture& p) {
  Bytes ihdr;
  PutBE32(ihdr, p.w);
  PutBE32(ihdr, p.h);
  // After depth and colour type come compression and filter method, both 0, and then the interlace
  // byte at index 12.
  ihdr.insert(ihdr.end(), {static_cast<unsigned char>(p.depth), static_cast<unsigned char>(p.colourType), 0,
                           0, static_cast<unsigned char>(p.interlaced ? 1 : 0)});
  return ihdr;
}

// A picture from its parts: chunks before the image data, the zlib stream cut into IDATs
// of at most `idat` bytes, chunks after it.
Bytes Png(const Picture& p, const Bytes& zlib, std::size_t idat = 1 << 20,
          const std::vector<std::pair<std::string, Bytes>>& before = {},
          const std::vector<std::pair<std::string, Bytes>>& after = {}) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(out, "IHDR", Header(p));
  for (const auto& [type, data] : before) PutChunk(out, type, data);
  // An empty stream writes no IDAT at all. `idat` must be above 0, or the loop would not advance.
  for (std::size_t at = 0; at < zlib.size(); at += idat)
    PutChunk(out, "IDAT", Bytes(zlib.begin() + static_cast<std::ptrdiff_t>(at),
                                zlib.begin() + static_cast<std::ptrdiff_t>(std::min(zlib.size(), at + idat))));
  for (const auto& [type, data] : after) PutChunk(out, type, data);
  PutChunk(out, "IEND", {});
  return out;
}

Bytes Palette(int entries) { return Bytes(static_cast<std::size_t>(entries) * 3, 0x40); }

// The bytes are made only when `make` is called, inside the case's trace. The lambdas may capture
// the test's locals by reference, so a case must not outlive its test.
struct VetCase {
  const char* name;
  std::function<Bytes()> make;
};

bool Accepts(const Bytes& b) { return PngFileAcceptable(b.data(), b.size()); }

}  // namespace

TEST(PngVet, EverySoundWayOfWritingAPicturePasses) {
  const auto plain = [](Picture p) { return Png(p, Stored(Rows(p))); };
  const VetCase cases[] = {
      {"RGB", [&] { return plain({}); }},
      {"RGBA, 16 bits", [&] { return plain({5, 3, 6, 16}); }},
      {"grey, 1 bit, width not a whole byte", [&] { return plain({13, 4, 0, 1}); }},
      {"grey, 2 bits", [&] { return plain({7, 2, 0, 2}); }},
      {"grey, 4 bits", [&] { return plain({7, 2, 0, 4}); }},
      {"grey, 16 bits", [&] { return plain({7, 2, 0, 16}); }},
      {"grey and alpha", [&] { return plain({4, 4, 4, 8}); }},
      {"palette, 4 bits, with transparency",
       [&] {
         const Picture p{9, 3, 3, 4};
         // Five transparency entries for 16 colours: tRNS may be shorter than the palette, but not
         // longer.
         return Png(p, Stored(Rows(p)), 1 << 20, {{"PLTE", Palette(16)}, {"tRNS", Bytes(5, 0x80)}});
       }},
      {"grey with a transparent shade",
       [&] {
         const Picture p{3, 3, 0, 8};
         // For grey, tRNS is a single 16-bit sample, here shade 7.
         return Png(p, Stored(Rows(p)), 1 << 20, {{"tRNS", {0, 7}}});
       }},
      {"interlaced, smaller than one pass tile", [&] { return plain({3, 2, 2, 8, true}); }},
      {"interlaced, 1 bit", [&] { return plain({17, 11, 0, 1, true}); }},
      {"interlaced RGBA", [&] { return plain({33, 19, 6, 8, true}); }},
      {"image data cut into many chunks, one of them empty",
       [&] {
         const Picture p{40, 10, 2, 8};
         // Stored blocks of 100 bytes in chunks of 7 make block headers and data straddle chunk
         // borders, so the stream has to be read as one across all the IDATs.
         Bytes b = Png(p, Stored(Rows(p), 100), 7);
         // An empty IDAT between the first two.
         Bytes empty;
         PutChunk(empty, "IDAT", {});
         // 33 is the signature (8) plus the IHDR chunk (12 + 13); 19 is the first IDAT (12 + 7).
         b.insert(b.begin() + 33 + 19, empty.begin(), empty.end());
         return b;
       }},
      {"fixed codes with copies", [&] {
         const Picture p{20, 6, 2, 8};
         return Png(p, FixedHuffman(Rows(p)));
       }},
      {"fixed codes, interlaced, over several chunks",
       [&] {
         const Picture p{21, 13, 6, 8, true};
         // Chunks of 16 bytes can end in the middle of a Huffman code.
         return Png(p, FixedHuffman(Rows(p)), 16);
       }},
      {"ancillary chunks before and after the image data",
       [&] {
         const Picture p{};
         return Png(p, Stored(Rows(p)), 1 << 20, {{"gAMA", {0, 0, 0xB1, 0x8F}}, {"tEXt", {'a', 0, 'b'}}},
                    {{"tIME", Bytes(7, 1)}});
       }},
      {"bytes after the end chunk", [&] {
         Bytes b = plain({});
         b.insert(b.end(), {'x', 'y'});
         return b;
       }},
      {"the game's splash picture",
       [] { return testpng::ReadFile(std::string(KALVERN_SOURCE_DIR) + "/resources/splash.png"); }},
      {"a golden frame",
       [] { return testpng::ReadFile(std::string(KALVERN_TEST_DATA) + "/golden/title_t2.png"); }},
  };
  for (const VetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes b = c.make();
    // Signature and header alone take 33 bytes, so a picture file that came back empty stops the
    // test here.
    ASSERT_GT(b.size(), 33u);
    EXPECT_TRUE(Accepts(b));
  }
}

TEST(PngVet, DamageAnywhereInTheFileIsCaught) {
  const Picture rgb{};
  const Bytes rows = Rows(rgb);
  const VetCase cases[] = {
      {"no image data", [&] { return Png(rgb, {}); }},
      {"image data in two runs",
       [&] {
         const Bytes z = Stored(rows);
         // Joined, the two parts are the sound stream again; only the text chunk between them is
         // wrong.
         const Bytes a(z.begin(), z.begin() + 10), b(z.begin() + 10, z.end());
         Bytes out = Png(rgb, a, 1 << 20, {}, {{"tEXt", {'a', 0}}});
         out.erase(out.end() - 12, out.end());  // IEND off, the rest of the data after the text
         PutChunk(out, "IDAT", b);
         PutChunk(out, "IEND", {});
         return out;
       }},
      {"a second header", [&] { return Png(rgb, Stored(rows), 1 << 20, {{"IHDR", Header(rgb)}}); }},
      {"a palette for a grey picture",
       [&] {
         const Picture p{5, 3, 0, 8};
         return Png(p, Stored(Rows(p)), 1 << 20, {{"PLTE", Palette(4)}});
       }},
      {"a palette larger than the depth can index",
       [&] {
         const Picture p{5, 3, 3, 2};
         // Depth 2 can index four entries, and this palette has five.
         return Png(p, Stored(Rows(p)), 1 << 20, {{"PLTE", Palette(5)}});
       }},
      {"transparency for more entries than the palette has",
       [&] {
         const Picture p{5, 3, 3, 8};
         return Png(p, Stored(Rows(p)), 1 << 20, {{"PLTE", Palette(4)}, {"tRNS", Bytes(5, 0)}});
       }},
      {"transparency for a picture with alpha",
       [&] {
         const Picture p{5, 3, 6, 8};
         // Six bytes are the right size for an RGB picture's tRNS, so the fault lies in the colour
         // type alone.
         return Png(p, Stored(Rows(p)), 1 << 20, {{"tRNS", Bytes(6, 0)}});
       }},
      {"interlace method 2", [&] {
         Bytes ihdr = Header(rgb);
         ihdr[12] = 2;
         // Put together by hand because Png always writes the header that belongs to its Picture.
         Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
         PutChunk(out, "IHDR", ihdr);
         PutChunk(out, "IDAT", Stored(rows));
         PutChunk(out, "IEND", {});
         return out;
       }},
      {"a chunk type that is not letters", [&] { return Png(rgb, Stored(rows), 1 << 20, {{"te1t", {}}}); }},
      {"zlib with a preset dictionary", [&] {
         Bytes z = Stored(rows);
         // 0x78BB is 30907 = 31 x 997, so the header's divisibility check passes and only the
         // dictionary flag is left to refuse.
         z[0] = 0x78, z[1] = 0xBB;  // FDICT set, check bits still right
         return Png(rgb, z);
       }},
      {"zlib method not deflate", [&] {
         Bytes z = Stored(rows);
         z[0] = 0x77;
         // Makes the two bytes a multiple of 31 again: 0x7700 leaves 22, so the second byte is 9.
         // Only the method, 7 instead of 8, is wrong.
         z[1] = static_cast<unsigned char>(31 - (0x77 * 256) % 31);
         return Png(rgb, z);
       }},
      {"a copy reaching before the stream began",
       [&] {
         BitWriter w;
         w.Put(1, 1), w.Put(1, 2);
         w.Code(1, 7), w.Code(0, 5);  // copy 3 at distance 1, with nothing written yet
         w.Code(0, 7);
         Bytes z = {0x78, 0x01};
         const Bytes body = w.Done();
         z.insert(z.end(), body.begin(), body.end());
         // 1 is the Adler-32 of no bytes at all.
         PutBE32(z, 1);
         return Png({1, 1, 2, 8}, z);
       }},
      {"the reserved block type", [&] {
         // 0x07 is the last-block bit followed by block type 3.
         Bytes z = {0x78, 0x01, 0x07, 0, 0, 0, 0, 0};
         return Png(rgb, z);
       }},
      {"image data after the zlib stream ended", [&] {
         Bytes z = Stored(rows);
         // The extra byte follows the Adler-32 but lies inside the IDAT, whose length and CRC
         // include it.
         z.push_back(0);
         return Png(rgb, z);
       }},
  };
  // Without this control, a check that refused everything would pass the whole table.
  ASSERT_TRUE(Accepts(Png(rgb, Stored(rows)))) << "the undamaged picture";
  for (const VetCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Accepts(c.make()));
  }
  for (const testpng::BadPngCase& c : testpng::BadPngCases()) {
    SCOPED_TRACE(c.name);
    const Bytes b = c.make();
    EXPECT_FALSE(PngFileAcceptable(b.data(), b.size()));
  }
  EXPECT_FALSE(PngFileAcceptable(nullptr, 0));
}

// Any bytes at all may be handed in: every cut and every single-bit flip of a small
// compressed picture is read without stepping outside the data (the sanitizer builds
// watch), and a flip is never taken for the sound picture, since a checksum covers it.
TEST(PngVet, EveryCutAndBitFlipIsReadSafely) {
  const Picture p{6, 5, 6, 8, true};
  const Bytes good = Png(p, FixedHuffman(Rows(p)), 40);
  ASSERT_TRUE(Accepts(good));
  // Runs from no bytes up to one byte short, where only the end of IEND's CRC is gone.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(Accepts(cut)) << "cut to " << n;
  }
  // The signature and the chunk lengths lie outside every CRC, so flips there have to be refused
  // on other grounds.
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes b = good;
      b[i] ^= static_cast<unsigned char>(1u << bit);
      EXPECT_FALSE(Accepts(b)) << "byte " << i << " bit " << bit;
    }
  }
}
