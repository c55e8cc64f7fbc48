// The PNG image and the picture control that scales it. The pictures are made by the
// tests' own PNG writer, so each backend's decoder reads bytes the test controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/png_image.h"
#include "platform/resources.h"
#include "tests/support/png_write.h"

namespace {
using testpng::Bytes;
using testpng::EncodePng;
using testpng::Noise;

// ---- TPngImage -------------------------------------------------------------------------

TEST(ResourcesPng, DecodesColoursAndAlpha) {
  const std::uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0x800000FF, 0x00FFFFFF};
  const Bytes b = EncodePng(2, 2, [&](int x, int y) { return colours[y * 2 + x]; });
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
  ASSERT_EQ(png.Width(), 2);
  ASSERT_EQ(png.Height(), 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(png.ScanLine(i / 2)[i % 2], colours[i]) << i;
}

TEST(ResourcesPng, RgbWithoutAlphaDecodesOpaque) {
  const Bytes b = EncodePng(3, 1, [](int x, int) { return 0x00102030u * (x + 1); }, false);
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(png.ScanLine(0)[x], 0xFF000000u | (0x00102030u * (x + 1))) << x;
}

TEST(ResourcesPng, BadDataLeavesTheImageEmpty) {
  testpng::ForEachBadPng([](const char* name, const Bytes& b, const std::filesystem::path& file) {
    SCOPED_TRACE(name);
    TPngImage png;
    // Whatever the decoder finds is ours to know: nothing reaches the terminal.
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
    EXPECT_TRUE(png.Empty());
    EXPECT_FALSE(png.LoadFromFile(file.string()));
    EXPECT_TRUE(png.Empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  });
}

TEST(ResourcesPng, LargestAcceptedSideDecodes) {
  const Bytes b = EncodePng(TPngImage::MaxSide, 2, [](int x, int) { return 0xFF000000u | x; });
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
  EXPECT_EQ(png.Width(), TPngImage::MaxSide);
  EXPECT_EQ(png.ScanLine(1)[TPngImage::MaxSide - 1], 0xFF000000u | (TPngImage::MaxSide - 1));
}

TEST(ResourcesPng, FailedLoadClearsAnEarlierPicture) {
  const Bytes good = EncodePng(3, 3, Noise);
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(good.data(), good.size())));
  EXPECT_FALSE(png.LoadFromFile("/nonexistent/splash.png"));
  EXPECT_TRUE(png.Empty());
}

// ---- TImage ----------------------------------------------------------------------------

struct FitCase {
  int pw, ph;  // picture
  int bw, bh;  // box
  bool stretch, proportional;
  int w, h;  // expected destination size, at the box's top-left
};

TEST(ResourcesImage, DestinationKeepsAspectAtTopLeft) {
  const FitCase cases[] = {
      {1672, 941, 960, 540, true, true, 959, 540},  // the splash: one column short
      {16, 9, 960, 540, true, true, 960, 540},      // exact ratio, enlarged
      {4, 2, 8, 8, true, true, 8, 4},               // wide into square: full width
      {2, 4, 8, 8, true, true, 4, 8},               // tall into square: full height
      {3000, 10, 960, 540, true, true, 960, 3},     // extreme strip, rounded down
      {4, 2, 8, 8, true, false, 8, 8},              // stretch alone fills the box
      {4, 2, 8, 8, false, false, 4, 2},             // no stretch: own size
      {4, 2, 8, 8, false, true, 4, 2},              // proportional alone never enlarges
      {20, 10, 8, 8, false, true, 8, 4},            // ... but shrinks what does not fit
  };
  TForm form;
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " in " << c.bw << "x" << c.bh);
    TImage image(&form);
    image.BoundsRect = {5, 7, 5 + c.bw, 7 + c.bh};
    image.Stretch = c.stretch;
    image.Proportional = c.proportional;
    const Bytes b = EncodePng(c.pw, c.ph, Noise);
    TPngImage png;
    ASSERT_TRUE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
    image.SetPicture(png);
    const TRect d = image.DestRect();
    EXPECT_EQ(d.Left, 5);
    EXPECT_EQ(d.Top, 7);
    EXPECT_EQ(d.Width(), c.w);
    EXPECT_EQ(d.Height(), c.h);
  }
}

TEST(ResourcesImage, PaintsScaledPictureAndLeavesTheRestAlone) {
  // Red | blue, 2 x 1, stretched into an 8 x 8 box: 8 x 4 at the top-left, each colour
  // exactly on its half; the rows below keep the background.
  const Bytes b = EncodePng(2, 1, [](int x, int) { return x == 0 ? 0xFFFF0000u : 0xFF0000FFu; });
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
  TForm form;
  TImage image(&form);
  image.BoundsRect = {1, 1, 9, 9};
  image.Stretch = image.Proportional = true;
  image.SetPicture(png);
  TBitmap surface;
  surface.SetSize(10, 10);
  for (int y = 0; y < 10; ++y) std::fill_n(surface.ScanLine(y), 10, 0x123456u);
  image.Paint(surface);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      std::uint32_t want = 0x123456;
      if (x >= 1 && x < 9 && y >= 1 && y < 5) want = x < 5 ? 0xFF0000 : 0x0000FF;
      EXPECT_EQ(surface.ScanLine(y)[x], want) << x << "," << y;
    }
  }
}

TEST(ResourcesImage, ShrinkingAveragesSoThinLinesStay) {
  // A one-pixel white column in a black 4 x 4 picture, halved: the column survives as
  // mid grey rather than vanishing or staying full white.
  const Bytes b = EncodePng(4, 4, [](int x, int) { return x == 1 ? 0xFFFFFFFFu : 0xFF000000u; });
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
  TForm form;
  TImage image(&form);
  image.BoundsRect = {0, 0, 2, 2};
  image.Stretch = image.Proportional = true;
  image.SetPicture(png);
  TBitmap surface;
  surface.SetSize(2, 2);
  image.Paint(surface);
  EXPECT_EQ(surface.ScanLine(0)[0], 0x808080u);
  EXPECT_EQ(surface.ScanLine(1)[1], 0x000000u);
}

TEST(ResourcesImage, TranslucentPixelsBlendOverTheBackground) {
  const Bytes b = EncodePng(2, 1, [](int x, int) { return x == 0 ? 0x80FF0000u : 0x00FFFFFFu; });
  TPngImage png;
  ASSERT_TRUE(png.LoadFromStream(TResourceStream(b.data(), b.size())));
  TForm form;
  TImage image(&form);
  image.BoundsRect = {0, 0, 2, 1};
  image.SetPicture(png);
  TBitmap surface;
  surface.SetSize(2, 1);
  surface.ScanLine(0)[0] = surface.ScanLine(0)[1] = 0x0000FF;
  image.Paint(surface);
  EXPECT_EQ(surface.ScanLine(0)[0], 0x80007Fu);  // half red over blue
  EXPECT_EQ(surface.ScanLine(0)[1], 0x0000FFu);  // fully transparent: untouched
}

}  // namespace
