// The splash window: its title line, its picture (embedded, beside the executable, or
// none), and every way it closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/label.h"
#include "platform/png_image.h"
#include "platform/resources.h"
#include "platform/timing.h"
#include "splash/uSplash.h"
#include "tests/support/driver.h"
#include "tests/support/png_write.h"
#include "tests/support/splash.h"

// The system's font configuration loses a few hundred bytes while it parses its
// configuration files, once per process, out of reach of any caller; the leak checker of
// the sanitizer builds is told to pass over that library's own blocks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {
using testpng::BadPngCase;
using testpng::Bytes;
using testpng::EncodePng;
using testpng::Noise;
using Access = TSplashFormAccess;

// The splash's controls painted onto a black 960 x 540 surface, as the form paints them.
void PaintControls(TSplashForm& f, TBitmap& surface) {
  surface.SetSize(960, 540);
  for (int y = 0; y < 540; ++y) std::fill_n(surface.ScanLine(y), 960, 0u);
  for (TControl* c : f.Controls()) c->Paint(surface);
}

bool SamePicture(const TPngImage& a, const TPngImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + a.Width(), b.ScanLine(y))) return false;
  return true;
}

// ---- the splash window -----------------------------------------------------------------

struct TitleCase {
  const char* title;
  const char* version;
  const char* text;
};

TEST(SplashLabel, TitleUpperCasedVersionAsPassed) {
  NoResources hidden;
  const TitleCase cases[] = {
      {"KALVERN", "0.5.5", "KALVERN  -  v0.5.5"},
      {"Kalvern", "0.5.5", "KALVERN  -  v0.5.5"},
      {"kalvern", "1.0-beta", "KALVERN  -  v1.0-beta"},
      {"tube war 2", "rc1", "TUBE WAR 2  -  vrc1"},
      // Only a to z change: the accented letter's bytes pass through untouched.
      {"\xC3\xA9t\xC3\xA9", "x", "\xC3\xA9T\xC3\xA9  -  vx"},
      {"", "", "  -  v"},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.title);
    auto splash = TSplashForm::CreateSplash(c.title, c.version, 3000);
    EXPECT_EQ(Access::Label(*splash).Caption, c.text);
  }
}

TEST(SplashLabel, GeometryFontAndDrawing) {
  if (!DriverRendersText()) GTEST_SKIP() << "this driver renders no text";
  NoResources hidden;
  // Another test process may have put a picture beside the executable; its ink would
  // count as the label's.
  PictureBesideExe beside;
  auto splash = TSplashForm::CreateSplash("kalvern", "0.5.5", 3000);
  EXPECT_EQ(splash->ClientWidth(), 960);
  EXPECT_EQ(splash->ClientHeight(), 540);
  TLabel& label = Access::Label(*splash);
  EXPECT_EQ(label.BoundsRect.Left, 20);
  EXPECT_EQ(label.BoundsRect.Top, 489);
  EXPECT_EQ(label.BoundsRect.Width(), 920);
  EXPECT_EQ(label.BoundsRect.Height(), 36);
  EXPECT_EQ(label.Font.Name, "Segoe UI");
  EXPECT_EQ(label.Font.Size, 15);
  EXPECT_EQ(label.Font.Style, fsBold);
  EXPECT_EQ(label.Font.Color, 0x00FFF55Au);
  EXPECT_FALSE(label.AutoSize);
  // Some face stands in for the family when it is missing.
  EXPECT_FALSE(label.FontFile().empty());

  // Drawn on black with nothing else: every lit pixel lies in the label's box, the ink is
  // centred across it and starts near its top, at the size 15 points take at 96 dpi.
  TBitmap surface;
  PaintControls(*splash, surface);
  int left = 960, right = -1, top = 540, bottom = -1;
  std::uint32_t brightest = 0;
  int brightestSum = 0;
  long ink = 0;
  for (int y = 0; y < 540; ++y) {
    for (int x = 0; x < 960; ++x) {
      const std::uint32_t p = surface.ScanLine(y)[x];
      if (p == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      const int sum = int(p >> 16) + int((p >> 8) & 0xFF) + int(p & 0xFF);
      ink += sum;
      if (sum > brightestSum) brightestSum = sum, brightest = p;
    }
  }
  ASSERT_GE(right, 0) << "the label drew nothing";
  EXPECT_GE(left, 20);
  EXPECT_LT(right, 940);
  EXPECT_GE(top, 489);
  EXPECT_LT(bottom, 489 + 36);
  EXPECT_LE(std::abs((left - 20) - (939 - right)), 2) << left << ".." << right;
  EXPECT_LE(top - 489, 8);
  const int capHeight = bottom - top + 1;  // capitals and digits only, no descender
  EXPECT_GE(capHeight, 13);
  EXPECT_LE(capHeight, 17);
  EXPECT_EQ(brightest, TBitmap::ToPixel(0x00FFF55A));  // 0x5AF5FF on the display

  // Bold really is bolder: the same line in the regular face has clearly less ink.
  label.Font.Style = 0;
  PaintControls(*splash, surface);
  long regularInk = 0;
  for (int y = 0; y < 540; ++y)
    for (int x = 0; x < 960; ++x) {
      const std::uint32_t p = surface.ScanLine(y)[x];
      regularInk += int(p >> 16) + int((p >> 8) & 0xFF) + int(p & 0xFF);
    }
  EXPECT_GT(ink, regularInk * 23 / 20);
}

TEST(SplashLabel, LabelBoxDoesNotFollowTheClientSize) {
  NoResources hidden;
  auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
  splash->SetClientSize(1920, 1080);
  TBitmap surface;
  surface.SetSize(1920, 1080);
  for (TControl* c : splash->Controls()) c->Paint(surface);
  const TRect r = Access::Label(*splash).BoundsRect;
  EXPECT_EQ(r.Left, 20);
  EXPECT_EQ(r.Top, 489);
  EXPECT_EQ(r.Right, 940);
  EXPECT_EQ(r.Bottom, 525);
  // The picture, by contrast, fills the whole client area.
  EXPECT_EQ(Access::Image(*splash).BoundsRect.Right, 1920);
}

TEST(SplashPicture, ControlsInOrderPictureUnderLabel) {
  NoResources hidden;
  auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
  ASSERT_EQ(splash->Controls().size(), 2u);
  EXPECT_EQ(splash->Controls()[0], &Access::Image(*splash));
  EXPECT_EQ(splash->Controls()[1], &Access::Label(*splash));
  const TImage& image = Access::Image(*splash);
  EXPECT_EQ(image.Align(), TAlign::alClient);
  EXPECT_TRUE(image.Stretch);
  EXPECT_TRUE(image.Proportional);
}

TEST(SplashPicture, ResourceComesBeforeTheFile) {
  PictureBesideExe beside;
  beside.Write(EncodePng(2, 1, Noise));
  const TResourceEntry* res = FindResourceW("SPLASH_IMG");
  ASSERT_NE(res, nullptr);
  TPngImage embedded;
  ASSERT_TRUE(embedded.LoadFromStream(TResourceStream(*res)));
  auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
  EXPECT_TRUE(SamePicture(Access::Image(*splash).Picture(), embedded));
}

TEST(SplashPicture, FileBesideTheExecutableWithoutResource) {
  NoResources hidden;
  PictureBesideExe beside;
  const Bytes b = EncodePng(32, 18, Noise);
  beside.Write(b);
  TPngImage expected;
  ASSERT_TRUE(expected.LoadFromStream(TResourceStream(b.data(), b.size())));
  auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
  EXPECT_TRUE(SamePicture(Access::Image(*splash).Picture(), expected));
  // 32 x 18 scaled by 30 to 960 x 540: a pixel of the picture is a 30 x 30 block.
  TBitmap surface;
  PaintControls(*splash, surface);
  EXPECT_EQ(surface.ScanLine(45)[75], Noise(2, 1) & 0xFFFFFF);
}

TEST(SplashPicture, NeitherPresentGivesBlackWithTheLabel) {
  NoResources hidden;
  PictureBesideExe beside;  // makes sure no file is there
  auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
  EXPECT_TRUE(Access::Image(*splash).Picture().Empty());
  TBitmap surface;
  PaintControls(*splash, surface);
  bool labelLit = false;
  for (int y = 0; y < 540; ++y) {
    for (int x = 0; x < 960; ++x) {
      const bool inLabel = x >= 20 && x < 940 && y >= 489 && y < 525;
      if (!inLabel) {
        ASSERT_EQ(surface.ScanLine(y)[x], 0u) << x << "," << y;
      }
      labelLit = labelLit || surface.ScanLine(y)[x] != 0;
    }
  }
  // Where the driver renders text at all.
  if (DriverRendersText()) {
    EXPECT_TRUE(labelLit);
  }
}

TEST(SplashPicture, BadFileGivesBlack) {
  NoResources hidden;
  PictureBesideExe beside;
  for (const BadPngCase& c : testpng::BadPngCases()) {
    SCOPED_TRACE(c.name);
    beside.Write(c.make());
    ::testing::internal::CaptureStderr();
    auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a bad picture is not reported";
    EXPECT_TRUE(Access::Image(*splash).Picture().Empty());
  }
}

// ---- closing ---------------------------------------------------------------------------

struct CloseCase {
  const char* name;
  std::function<void(TSplashForm&)> act;
};

std::uint16_t Key(std::uint16_t k) { return k; }

TEST(SplashClose, EveryClosingEventStopsTheTimerAndEndsTheModalLoop) {
  NoResources hidden;
  const CloseCase cases[] = {
      {"timer", [](TSplashForm& f) { Access::Timer(f).OnTimer(&Access::Timer(f)); }},
      {"click on the window", [](TSplashForm& f) { f.OnClick(&f); }},
      {"click on the picture", [](TSplashForm& f) { Access::Image(f).OnClick(&Access::Image(f)); }},
      {"click on the label", [](TSplashForm& f) { Access::Label(f).OnClick(&Access::Label(f)); }},
      {"Enter", [](TSplashForm& f) { auto k = Key(13); f.OnKeyDown(&f, k, 0); }},
      {"Esc", [](TSplashForm& f) { auto k = Key(27); f.OnKeyDown(&f, k, 0); }},
      {"Space", [](TSplashForm& f) { auto k = Key(32); f.OnKeyDown(&f, k, ssShift); }},
      {"system close command", [](TSplashForm& f) { f.Close(); }},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
    ASSERT_TRUE(Access::Timer(*splash).Enabled());
    ASSERT_EQ(splash->ModalResult(), mrNone);
    c.act(*splash);
    EXPECT_FALSE(Access::Timer(*splash).Enabled());
    EXPECT_EQ(splash->ModalResult(), mrOk);
  }
}

TEST(SplashClose, OtherKeysDoNothingAndKeepTheKey) {
  NoResources hidden;
  auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
  for (std::uint16_t k : {std::uint16_t{'A'}, std::uint16_t{9}, std::uint16_t{0x25}, std::uint16_t{0x1B + 1},
                          std::uint16_t{12}, std::uint16_t{0x70}}) {
    std::uint16_t key = k;
    splash->OnKeyDown(splash.get(), key, 0);
    EXPECT_EQ(key, k);
    EXPECT_TRUE(Access::Timer(*splash).Enabled()) << k;
    EXPECT_EQ(splash->ModalResult(), mrNone) << k;
  }
  std::uint16_t enter = 13;
  splash->OnKeyDown(splash.get(), enter, 0);
  EXPECT_EQ(enter, 13);
}

TEST(SplashClose, SecondClosingEventChangesNothing) {
  NoResources hidden;
  auto splash = TSplashForm::CreateSplash("KALVERN", "0.5.5", 3000);
  TTimer& timer = Access::Timer(*splash);
  timer.OnTimer(&timer);
  std::uint16_t key = 13;
  splash->OnKeyDown(splash.get(), key, 0);
  splash->OnClick(splash.get());
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 3000u);
  EXPECT_EQ(splash->ModalResult(), mrOk);
}

// Pumps the message loop until the splash has a modal result or `ms` have passed.
bool PumpUntilClosed(TSplashForm& f, int ms) {
  std::int64_t now = 0, frequency = 1;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  const std::int64_t end = now + frequency * ms / 1000;
  while (f.ModalResult() == mrNone && QueryPerformanceCounter(&now) && now < end) {
    Application.ProcessMessages();
    Sleep(5);
  }
  return f.ModalResult() != mrNone;
}

TEST(SplashClose, TimerClosesButZeroDurationRunsNoTimer) {
  NoResources hidden;
  auto timed = TSplashForm::CreateSplash("KALVERN", "0.5.5", 40);
  EXPECT_EQ(Access::Timer(*timed).Interval(), 40u);
  EXPECT_TRUE(PumpUntilClosed(*timed, 5000));
  EXPECT_FALSE(Access::Timer(*timed).Enabled());

  auto untimed = TSplashForm::CreateSplash("KALVERN", "0.5.5", 0);
  EXPECT_EQ(Access::Timer(*untimed).Interval(), 0u);
  EXPECT_FALSE(PumpUntilClosed(*untimed, 300));
}

}  // namespace
