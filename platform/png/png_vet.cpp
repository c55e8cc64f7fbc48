// PNG vetting: the header before any decoder sees it, and the whole file.
#include "platform/png/png_vet.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/png_image.h"

namespace png {
namespace {

constexpr unsigned char PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

}  // namespace

bool PngHeaderAcceptable(const unsigned char* h, std::size_t n) {
  if (n < PngHeaderSize || std::memcmp(h, PngSignature, sizeof PngSignature) != 0) return false;
  if (BigEndian32(h + 8) != 13 || std::memcmp(h + 12, "IHDR", 4) != 0) return false;
  const std::uint32_t w = BigEndian32(h + 16), ht = BigEndian32(h + 20);
  if (w == 0 || ht == 0) return false;
  if (w > static_cast<std::uint32_t>(TPngImage::MaxSide) ||
      ht > static_cast<std::uint32_t>(TPngImage::MaxSide))
    return false;
  return static_cast<std::int64_t>(w) * ht <= TPngImage::MaxPixels;
}

}  // namespace png

// ---- whole-file check ----------------------------------------------------------------

namespace png {
namespace {

std::uint32_t Crc32(const unsigned char* p, std::size_t n, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The image data of consecutive IDAT chunks, read as one stream of bits, least
// significant first, as deflate packs them.
class IdatBits {
 public:
  IdatBits(const unsigned char* file, std::size_t size, std::size_t firstChunk)
      : file_(file), size_(size), chunk_(firstChunk) {
    Enter();
  }
  bool Failed() const { return failed_; }
  // The next byte of the stream, read at a byte boundary (after AlignToByte), or -1 past
  // its end. Whole bytes already taken in for bits come first.
  int Byte() {
    if (count_ >= 8) {
      const int v = static_cast<int>(bits_ & 0xFF);
      Drop(8);
      return v;
    }
    return RawByte();
  }
  // n bits (n <= 16), or -1 past the end.
  int Bits(int n) {
    if (Fill(n) < n) return failed_ = true, -1;
    const int v = static_cast<int>(bits_ & ((1u << n) - 1));
    Drop(n);
    return v;
  }
  // Takes bytes in until n bits (n <= 16) are at hand or the stream ends; returns how
  // many are at hand.
  int Fill(int n) {
    while (count_ < n) {
      const int b = RawByte();
      if (b < 0) break;
      bits_ |= static_cast<std::uint32_t>(b) << count_;
      count_ += 8;
    }
    return count_;
  }
  std::uint32_t Peek() const { return bits_; }
  void Drop(int n) {
    bits_ >>= n;
    count_ -= n;
  }
  // Skips to the next byte boundary.
  void AlignToByte() { Drop(count_ & 7); }
  // Whether anything is left of the stream after the current position.
  bool AtEnd() {
    if (count_ > 0) return false;
    while (pos_ == end_) {
      if (!NextChunk()) return true;
    }
    return false;
  }

 private:
  int RawByte() {
    while (pos_ == end_) {
      if (!NextChunk()) return -1;
    }
    return file_[pos_++];
  }

  void Enter() {
    pos_ = chunk_ + 8;
    end_ = pos_ + BigEndian32(file_ + chunk_);
  }
  // Moves to the next chunk when it is an IDAT (the chunk walk has checked the framing).
  bool NextChunk() {
    const std::size_t next = end_ + 4;
    if (next + 12 > size_ || std::memcmp(file_ + next + 4, "IDAT", 4) != 0) return false;
    chunk_ = next;
    Enter();
    return true;
  }

  const unsigned char* file_;
  std::size_t size_, chunk_, pos_ = 0, end_ = 0;
  std::uint32_t bits_ = 0;
  int count_ = 0;
  bool failed_ = false;
};

// What the inflated data must be: rows of the passes the header implies, each a filter
// byte of 0 to 4 and then the row's bytes; counted and summed as they arrive.
class RowChecker {
 public:
  RowChecker(std::uint32_t w, std::uint32_t h, int bitsPerPixel, bool interlaced)
      : w_(w), h_(h), bpp_(bitsPerPixel), interlaced_(interlaced) {
    pass_ = interlaced ? -1 : 6;  // the last Adam7 pass is the whole picture
    if (!interlaced) {
      passW_ = w, passH_ = h;
      rowBytes_ = 1 + (std::uint64_t{w} * static_cast<std::uint64_t>(bpp_) + 7) / 8;
    } else {
      NextPass();
    }
  }
  // False once a byte arrives that the picture has no room for, or a filter is unknown.
  bool Put(unsigned char b) {
    if (done_) return false;
    // Reduced every 5552 bytes, the most that cannot overflow 32 bits.
    adlerA_ += b;
    adlerB_ += adlerA_;
    if (++unreduced_ == 5552) {
      adlerA_ %= 65521, adlerB_ %= 65521;
      unreduced_ = 0;
    }
    if (inRow_ == 0 && b > 4) return false;
    if (++inRow_ == rowBytes_) {
      inRow_ = 0;
      if (++row_ == passH_) NextPass();
    }
    return true;
  }
  bool Complete() const { return done_; }
  std::uint32_t Adler() const { return ((adlerB_ % 65521) << 16) | (adlerA_ % 65521); }

 private:
  void NextPass() {
    static constexpr std::uint32_t X0[7] = {0, 4, 0, 2, 0, 1, 0}, Y0[7] = {0, 0, 4, 0, 2, 0, 1},
                                   DX[7] = {8, 8, 4, 4, 2, 2, 1}, DY[7] = {8, 8, 8, 4, 4, 2, 2};
    row_ = 0;
    while (++pass_ < 7 && interlaced_) {
      passW_ = w_ > X0[pass_] ? (w_ - X0[pass_] + DX[pass_] - 1) / DX[pass_] : 0;
      passH_ = h_ > Y0[pass_] ? (h_ - Y0[pass_] + DY[pass_] - 1) / DY[pass_] : 0;
      if (passW_ == 0 || passH_ == 0) continue;
      rowBytes_ = 1 + (std::uint64_t{passW_} * static_cast<std::uint64_t>(bpp_) + 7) / 8;
      return;
    }
    done_ = true;
  }

  std::uint32_t w_, h_;
  int bpp_;
  bool interlaced_;
  int pass_ = 0;
  std::uint32_t passW_ = 0, passH_ = 0, row_ = 0;
  std::uint64_t rowBytes_ = 0, inRow_ = 0;
  bool done_ = false;
  std::uint32_t adlerA_ = 1, adlerB_ = 0;
  int unreduced_ = 0;
};

// A canonical Huffman code: how many codes of each length, and the symbols in code order;
// and for the codes of up to FastBits bits, the symbol and length straight from the next
// FastBits bits of the stream (-1 where a longer code or none begins).
constexpr int FastBits = 9;
struct Huffman {
  std::uint16_t count[16];
  std::uint16_t symbol[320];
  std::int16_t fast[1 << FastBits];
};

// Builds the code from the code lengths; false for lengths that oversubscribe it. An
// incomplete code is allowed (deflate permits one for a single distance code).
bool Build(Huffman& h, const std::uint8_t* lengths, int n) {
  std::memset(h.count, 0, sizeof h.count);
  std::fill(std::begin(h.fast), std::end(h.fast), std::int16_t{-1});
  for (int i = 0; i < n; ++i) ++h.count[lengths[i]];
  if (h.count[0] == n) return true;  // no codes: fine until one is used
  int left = 1;
  for (int len = 1; len < 16; ++len) {
    left = left * 2 - h.count[len];
    if (left < 0) return false;
  }
  std::uint16_t offs[16];
  offs[1] = 0;
  for (int len = 1; len < 15; ++len) offs[len + 1] = static_cast<std::uint16_t>(offs[len] + h.count[len]);
  for (int i = 0; i < n; ++i)
    if (lengths[i] != 0) h.symbol[offs[lengths[i]]++] = static_cast<std::uint16_t>(i);
  // Codes are packed most significant bit first, the stream's bits come least first.
  int code = 0, index = 0;
  for (int len = 1; len <= FastBits; ++len, code <<= 1) {
    for (int k = 0; k < h.count[len]; ++k, ++code) {
      int reversed = 0;
      for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
      const auto entry = static_cast<std::int16_t>((h.symbol[index++] << 4) | len);
      for (int r = reversed; r < (1 << FastBits); r += 1 << len) h.fast[r] = entry;
    }
  }
  return true;
}

// The next symbol of code h, or -1 for bits that are no code or past the end.
int Decode(IdatBits& in, const Huffman& h) {
  if (in.Fill(FastBits) >= FastBits) {
    const int entry = h.fast[in.Peek() & ((1u << FastBits) - 1)];
    if (entry >= 0) {
      in.Drop(entry & 15);
      return entry >> 4;
    }
  }
  int code = 0, first = 0, index = 0;
  for (int len = 1; len < 16; ++len) {
    const int bit = in.Bits(1);
    if (bit < 0) return -1;
    code |= bit;
    const int count = h.count[len];
    if (code - count < first) return h.symbol[index + (code - first)];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

constexpr std::uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                          15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                          67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t DistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,   17,   25,
                                        33,   49,   65,   97,   129,  193,  257,  385,  513,  769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t DistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Inflates the whole stream into the checker, keeping the last 32 KB for back-references.
class Inflater {
 public:
  Inflater(IdatBits& in, RowChecker& out) : in_(in), out_(out), window_(WindowSize) {}

  bool Run() {
    int last = 0;
    do {
      last = in_.Bits(1);
      const int type = in_.Bits(2);
      if (last < 0 || type < 0) return false;
      bool ok = false;
      switch (type) {
        case 0: ok = Stored(); break;
        case 1: ok = Fixed(); break;
        case 2: ok = Dynamic(); break;
        default: return false;
      }
      if (!ok) return false;
    } while (last == 0);
    in_.AlignToByte();
    return true;
  }

 private:
  static constexpr std::size_t WindowSize = 32768;

  bool Put(unsigned char b) {
    window_[written_ % WindowSize] = b;
    ++written_;
    return out_.Put(b);
  }

  bool Stored() {
    in_.AlignToByte();
    int bytes[4];
    for (int& b : bytes) {
      b = in_.Byte();
      if (b < 0) return false;
    }
    const int len = bytes[0] | (bytes[1] << 8);
    if ((len ^ 0xFFFF) != (bytes[2] | (bytes[3] << 8))) return false;
    for (int i = 0; i < len; ++i) {
      const int b = in_.Byte();
      if (b < 0 || !Put(static_cast<unsigned char>(b))) return false;
    }
    return true;
  }

  bool Codes(const Huffman& lengths, const Huffman& distances) {
    for (;;) {
      const int sym = Decode(in_, lengths);
      if (sym < 0) return false;
      if (sym < 256) {
        if (!Put(static_cast<unsigned char>(sym))) return false;
        continue;
      }
      if (sym == 256) return true;
      const int li = sym - 257;
      if (li >= 29) return false;
      const int lextra = in_.Bits(LengthExtra[li]);
      const int di = Decode(in_, distances);
      if (lextra < 0 || di < 0 || di >= 30) return false;
      const int dextra = in_.Bits(DistExtra[di]);
      if (dextra < 0) return false;
      const int len = LengthBase[li] + lextra;
      const std::size_t dist = DistBase[di] + static_cast<std::size_t>(dextra);
      if (dist > written_) return false;  // reaches back before the stream began
      for (int i = 0; i < len; ++i) {
        if (!Put(window_[(written_ - dist) % WindowSize])) return false;
      }
    }
  }

  bool Fixed() {
    static const auto codes = [] {
      std::pair<Huffman, Huffman> c;
      std::uint8_t lengths[288];
      int i = 0;
      for (; i < 144; ++i) lengths[i] = 8;
      for (; i < 256; ++i) lengths[i] = 9;
      for (; i < 280; ++i) lengths[i] = 7;
      for (; i < 288; ++i) lengths[i] = 8;
      Build(c.first, lengths, 288);
      for (i = 0; i < 30; ++i) lengths[i] = 5;
      Build(c.second, lengths, 30);
      return c;
    }();
    return Codes(codes.first, codes.second);
  }

  bool Dynamic() {
    const int nlen = in_.Bits(5), ndist = in_.Bits(5), ncode = in_.Bits(4);
    if (nlen < 0 || ndist < 0 || ncode < 0) return false;
    if (nlen + 257 > 286 || ndist + 1 > 30) return false;
    static constexpr std::uint8_t Order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::uint8_t lengths[320] = {};
    for (int i = 0; i < ncode + 4; ++i) {
      const int v = in_.Bits(3);
      if (v < 0) return false;
      lengths[Order[i]] = static_cast<std::uint8_t>(v);
    }
    Huffman lencode, distcode;
    if (!Build(lencode, lengths, 19)) return false;
    const int total = nlen + 257 + ndist + 1;
    for (int i = 0; i < total;) {
      int sym = Decode(in_, lencode);
      if (sym < 0) return false;
      if (sym < 16) {
        lengths[i++] = static_cast<std::uint8_t>(sym);
        continue;
      }
      int value = 0, repeat = 0;
      if (sym == 16) {
        if (i == 0) return false;
        value = lengths[i - 1];
        repeat = in_.Bits(2);
        repeat = repeat < 0 ? -1 : 3 + repeat;
      } else if (sym == 17) {
        repeat = in_.Bits(3);
        repeat = repeat < 0 ? -1 : 3 + repeat;
      } else {
        repeat = in_.Bits(7);
        repeat = repeat < 0 ? -1 : 11 + repeat;
      }
      if (repeat < 0 || i + repeat > total) return false;
      while (repeat-- > 0) lengths[i++] = static_cast<std::uint8_t>(value);
    }
    if (lengths[256] == 0) return false;  // no end-of-block code
    if (!Build(lencode, lengths, nlen + 257)) return false;
    if (!Build(distcode, lengths + nlen + 257, ndist + 1)) return false;
    return Codes(lencode, distcode);
  }

  IdatBits& in_;
  RowChecker& out_;
  std::vector<unsigned char> window_;
  std::size_t written_ = 0;
};

// Channels of each colour type (0 for none), and the bit depths it allows.
int Channels(int colourType) {
  switch (colourType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
  }
}

bool DepthAllowed(int colourType, int depth) {
  switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool PngFileAcceptable(const unsigned char* data, std::size_t n) {
  if (data == nullptr || !PngHeaderAcceptable(data, n)) return false;
  const std::uint32_t width = BigEndian32(data + 16), height = BigEndian32(data + 20);
  std::size_t firstIdat = 0;
  std::uint32_t paletteEntries = 0;
  int depth = 0, colourType = 0;
  bool interlaced = false, seenPalette = false, seenTransparency = false, idatEnded = false;
  bool seenEnd = false;
  for (std::size_t at = 8; !seenEnd;) {
    if (n - at < 12) return false;  // a chunk cut short, or no IEND
    const std::uint32_t length = BigEndian32(data + at);
    if (length > 0x7FFFFFFFu || length > n - at - 12) return false;
    const unsigned char* type = data + at + 4;
    const unsigned char* body = type + 4;
    if (!IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3]))
      return false;
    if (type[2] >= 'a') return false;  // the reserved bit
    if (Crc32(type, 4 + std::size_t{length}) != BigEndian32(body + length)) return false;
    const bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
    if (firstIdat != 0 && !isIdat) idatEnded = true;
    if (at == 8) {
      // The header check has seen IHDR's length and type; now its fields.
      depth = body[8], colourType = body[9];
      if (!DepthAllowed(colourType, depth)) return false;
      if (body[10] != 0 || body[11] != 0 || body[12] > 1) return false;
      interlaced = body[12] == 1;
    } else if (std::memcmp(type, "IHDR", 4) == 0) {
      return false;
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      if (seenPalette || firstIdat != 0 || seenTransparency) return false;
      if (colourType == 0 || colourType == 4) return false;
      if (length == 0 || length % 3 != 0 || length / 3 > 256) return false;
      paletteEntries = length / 3;
      if (colourType == 3 && paletteEntries > (1u << depth)) return false;
      seenPalette = true;
    } else if (isIdat) {
      if (idatEnded) return false;  // image data in two runs
      if (colourType == 3 && !seenPalette) return false;
      if (firstIdat == 0) firstIdat = at;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      if (length != 0) return false;
      seenEnd = true;  // what follows is not the picture's, and decoders stop here
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      if (seenTransparency || firstIdat != 0) return false;
      const bool fits = (colourType == 0 && length == 2) || (colourType == 2 && length == 6) ||
                        (colourType == 3 && seenPalette && length <= paletteEntries);
      if (!fits) return false;
      seenTransparency = true;
    } else if (type[0] < 'a') {
      return false;  // a critical chunk no decoder is bound to know
    }
    at += 12 + std::size_t{length};
  }
  if (firstIdat == 0) return false;

  IdatBits in(data, n, firstIdat);
  const int cmf = in.Byte(), flg = in.Byte();
  if (cmf < 0 || flg < 0) return false;
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0)
    return false;
  RowChecker rows(width, height, Channels(colourType) * depth, interlaced);
  Inflater inflater(in, rows);
  if (!inflater.Run() || in.Failed() || !rows.Complete()) return false;
  std::uint32_t adler = 0;
  for (int i = 0; i < 4; ++i) {
    const int b = in.Byte();
    if (b < 0) return false;
    adler = (adler << 8) | static_cast<std::uint32_t>(b);
  }
  return adler == rows.Adler() && in.AtEnd();
}

}  // namespace png
