// The resources the build embeds, and the seam that hides them.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/png_image.h"
#include "platform/resources.h"
#include "tests/support/splash.h"

namespace {
TEST(ResourcesEmbedded, ArtworkIsAnOpaqueRgbPngOfTheSplashSize) {
  const TResourceEntry* res = FindResourceW("SPLASH_IMG");
  ASSERT_NE(res, nullptr) << "the build embeds resources/splash.png";
  const unsigned char* h = res->Begin;
  // The 8-byte signature, 4-byte length, 4-byte type, 13 bytes of IHDR data and 4-byte CRC make
  // 33, so every fixed offset read below, up to h[28], lies inside the resource.
  ASSERT_GE(res->End - res->Begin, 33);
  // IHDR: width, height, bit depth 8, colour type 2 (RGB, no alpha), interlace 0.
  const auto be32 = [](const unsigned char* p) {
    // PNG stores integers high byte first: 00 00 06 88 gives 6 * 256 + 136 = 1672. Widening before
    // the shift keeps a high byte out of a signed int's sign bit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  };
  EXPECT_EQ(be32(h + 16), 1672u);
  EXPECT_EQ(be32(h + 20), 941u);
  EXPECT_EQ(h[24], 8);
  EXPECT_EQ(h[25], 2);
  EXPECT_EQ(h[28], 0);
  TPngImage png;
  EXPECT_TRUE(png.LoadFromStream(TResourceStream(*res)));
  EXPECT_EQ(png.Width(), 1672);
  // Not a black picture: the artwork was drawn.
  int lit = 0;
  // Every seventh pixel each way gives 239 * 135 = 32265 samples. The mask drops the alpha byte,
  // and the rest is compared as one number, so its top byte weighs most.
  for (int y = 0; y < png.Height(); y += 7)
    for (int x = 0; x < png.Width(); x += 7) lit += (png.ScanLine(y)[x] & 0xFFFFFF) > 0x202020;
  EXPECT_GT(lit, 200);
}

TEST(ResourcesEmbedded, IconDecodesWithTransparentCorners) {
  const TResourceEntry* res = FindResourceW("ICON");
  ASSERT_NE(res, nullptr);
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(*res)));
  EXPECT_EQ(png.Width(), 64);
  EXPECT_EQ(png.Height(), 64);
  // The top byte is alpha: 0 at the corner, 255 near the centre.
  EXPECT_EQ(png.ScanLine(0)[0] >> 24, 0u);
  EXPECT_EQ(png.ScanLine(32)[32] >> 24, 255u);
}

TEST(ResourcesEmbedded, HiddenResourcesAreNotFound) {
  // The tests above find both names, so a null here comes from this object, which lives until the
  // test ends.
  NoResources hidden;
  EXPECT_EQ(FindResourceW("SPLASH_IMG"), nullptr);
  EXPECT_EQ(FindResourceW("ICON"), nullptr);
}
}  // namespace
