// The rasteriser, checked pixel by pixel on tiny bitmaps. Pictures are rows of '#' (lit) and
// '.' (black); where a rule is easier to state than to draw, a line drawn into a small bitmap
// is compared with the same line drawn unclipped into a large one.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace {

constexpr TColor kInk = 0x00FFFFFF;

void Clear(TBitmap& b, TColor c = clBlack) {
  b.Canvas().Brush.Color = c;
  b.Canvas().FillRect(TRect{0, 0, b.Width(), b.Height()});
}

std::string Picture(const TBitmap& b) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) s += b.Canvas().GetPixel(x, y) != clBlack ? '#' : '.';
    s += '\n';
  }
  return s;
}

std::string Rows(std::initializer_list<const char*> rows) {
  std::string s;
  for (const char* r : rows) (s += r) += '\n';
  return s;
}

struct Line {
  int x0, y0, x1, y1;
};

// Draws the line into a fresh black w x h bitmap and returns its picture.
std::string Draw(int w, int h, Line l, int pen) {
  TBitmap b;
  b.SetSize(w, h);
  Clear(b);
  b.Canvas().Pen.Color = kInk;
  b.Canvas().Pen.Width = pen;
  b.Canvas().MoveTo(l.x0, l.y0);
  b.Canvas().LineTo(l.x1, l.y1);
  return Picture(b);
}

// The same line drawn with its coordinates shifted by (ox, oy) into a bitmap large enough to
// hold it whole, cut back to the w x h window at (ox, oy).
std::string DrawUnclipped(int w, int h, Line l, int pen, int ox, int oy, int bw, int bh) {
  TBitmap big;
  big.SetSize(bw, bh);
  Clear(big);
  big.Canvas().Pen.Color = kInk;
  big.Canvas().Pen.Width = pen;
  big.Canvas().MoveTo(l.x0 + ox, l.y0 + oy);
  big.Canvas().LineTo(l.x1 + ox, l.y1 + oy);
  std::string s;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) s += big.Canvas().GetPixel(x + ox, y + oy) != clBlack ? '#' : '.';
    s += '\n';
  }
  return s;
}

int Lit(const std::string& picture) {
  int n = 0;
  for (char ch : picture) n += ch == '#';
  return n;
}

}  // namespace

// ---- thin pen ----------------------------------------------------------------------------

TEST(CanvasThinLine, EveryOctantStopsBeforeItsEnd) {
  // From the centre (3, 3) of a 7 x 7 bitmap; slopes of 1/3 and 3 put the rounding to work.
  struct Case {
    Line l;
    std::string want;
  };
  const Case cases[] = {
      {{3, 3, 6, 4}, Rows({".......", ".......", ".......", "...##..", ".....#.", ".......", "......."})},
      {{3, 3, 4, 6}, Rows({".......", ".......", ".......", "...#...", "...#...", "....#..", "......."})},
      {{3, 3, 2, 6}, Rows({".......", ".......", ".......", "...#...", "...#...", "..#....", "......."})},
      {{3, 3, 0, 4}, Rows({".......", ".......", ".......", "..##...", ".#.....", ".......", "......."})},
      {{3, 3, 0, 2}, Rows({".......", ".......", ".#.....", "..##...", ".......", ".......", "......."})},
      {{3, 3, 2, 0}, Rows({".......", "..#....", "...#...", "...#...", ".......", ".......", "......."})},
      {{3, 3, 4, 0}, Rows({".......", "....#..", "...#...", "...#...", ".......", ".......", "......."})},
      {{3, 3, 6, 2}, Rows({".......", ".......", ".....#.", "...##..", ".......", ".......", "......."})},
      // Diagonals, horizontals and verticals in both directions.
      {{3, 3, 6, 6}, Rows({".......", ".......", ".......", "...#...", "....#..", ".....#.", "......."})},
      {{3, 3, 0, 0}, Rows({".......", ".#.....", "..#....", "...#...", ".......", ".......", "......."})},
      {{3, 3, 6, 0}, Rows({".......", ".....#.", "....#..", "...#...", ".......", ".......", "......."})},
      {{3, 3, 0, 6}, Rows({".......", ".......", ".......", "...#...", "..#....", ".#.....", "......."})},
      {{0, 3, 6, 3}, Rows({".......", ".......", ".......", "######.", ".......", ".......", "......."})},
      {{6, 3, 0, 3}, Rows({".......", ".......", ".......", ".######", ".......", ".......", "......."})},
      {{3, 0, 3, 6}, Rows({"...#...", "...#...", "...#...", "...#...", "...#...", "...#...", "......."})},
      {{3, 6, 3, 0}, Rows({".......", "...#...", "...#...", "...#...", "...#...", "...#...", "...#..."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.l.x0 << "," << c.l.y0 << ")->(" << c.l.x1 << ","
                                    << c.l.y1 << ")");
    EXPECT_EQ(Draw(7, 7, c.l, 1), c.want);
    EXPECT_EQ(Draw(7, 7, c.l, 0), c.want) << "width 0 is the same thin pen";
  }
}

TEST(CanvasThinLine, HalfwayRoundsToTheSmallerCoordinateInBothDirections) {
  // Slope 1/4: the true y at x = 2 is exactly 0.5 either way round, and goes to row 0.
  EXPECT_EQ(Draw(5, 2, {0, 0, 4, 1}, 1), Rows({"###..", "...#."}));
  EXPECT_EQ(Draw(5, 2, {4, 1, 0, 0}, 1), Rows({".##..", "...##"}));
  // The same along y.
  EXPECT_EQ(Draw(2, 5, {0, 0, 1, 4}, 1), Rows({"#.", "#.", "#.", ".#", ".."}));
  EXPECT_EQ(Draw(2, 5, {1, 4, 0, 0}, 1), Rows({"..", "#.", "#.", ".#", ".#"}));
}

TEST(CanvasThinLine, ZeroLengthDrawsNothingAndThePenMovesToTheEnd) {
  TBitmap b;
  b.SetSize(4, 4);
  Clear(b);
  TCanvas& c = b.Canvas();
  c.Pen.Color = kInk;
  for (int pen : {1, 2, 5}) {
    c.Pen.Width = pen;
    c.MoveTo(-50, 7);
    c.LineTo(1000000, -3);
    EXPECT_EQ(c.PenX(), 1000000);
    EXPECT_EQ(c.PenY(), -3);
  }
  c.Pen.Width = 1;
  c.MoveTo(2, 2);
  c.LineTo(2, 2);
  EXPECT_EQ(Lit(Picture(b)), 0);
  EXPECT_EQ(c.PenX(), 2);
}

TEST(CanvasThinLine, ClipsAtEachEdge) {
  struct Case {
    const char* what;
    Line l;
    std::string want;
  };
  const Case cases[] = {
      {"from left of the bitmap", {-3, 1, 3, 1}, Rows({".....", "###..", "....."})},
      {"to the left, end outside", {2, 1, -9, 1}, Rows({".....", "###..", "....."})},
      {"past the right edge", {2, 1, 9, 1}, Rows({".....", "..###", "....."})},
      {"ends on the right edge", {2, 1, 5, 1}, Rows({".....", "..###", "....."})},
      {"ends on the last column", {2, 1, 4, 1}, Rows({".....", "..##.", "....."})},
      {"from above", {1, -4, 1, 2}, Rows({".#...", ".#...", "....."})},
      {"down past the bottom", {1, 1, 1, 9}, Rows({".....", ".#...", ".#..."})},
      {"down to the bottom edge", {1, 1, 1, 3}, Rows({".....", ".#...", ".#..."})},
      {"down to the last row", {1, 1, 1, 2}, Rows({".....", ".#...", "....."})},
      {"up from below the bottom", {3, 6, 3, 0}, Rows({".....", "...#.", "...#."})},
      {"up from the bottom edge", {3, 3, 3, 1}, Rows({".....", ".....", "...#."})},
      {"starts just below", {0, 3, 4, 3}, Rows({".....", ".....", "....."})},
      {"diagonal through a corner", {-2, -2, 3, 3}, Rows({"#....", ".#...", "..#.."})},
      {"diagonal out of the bottom", {2, 0, 8, 6}, Rows({"..#..", "...#.", "....#"})},
      {"wholly outside", {-5, -5, -1, 8}, Rows({".....", ".....", "....."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Draw(5, 3, c.l, 1), c.want);
  }
}

TEST(CanvasThinLine, ClippingNeverChangesThePixelsInside) {
  // Every line between points of a grid around a 7 x 5 bitmap, against the same line drawn
  // whole into a bitmap that holds it: the clip may cut, never move, a pixel.
  constexpr int kW = 7, kH = 5, kOff = 40;
  const int xs[] = {-31, -9, -1, 0, 3, 6, 7, 12, 37};
  const int ys[] = {-29, -4, -1, 0, 2, 4, 5, 9, 33};
  for (int x0 : xs)
    for (int y0 : ys)
      for (int x1 : xs)
        for (int y1 : ys) {
          const Line l{x0, y0, x1, y1};
          ASSERT_EQ(Draw(kW, kH, l, 1), DrawUnclipped(kW, kH, l, 1, kOff, kOff, 100, 100))
              << "(" << x0 << "," << y0 << ")->(" << x1 << "," << y1 << ")";
        }
}

TEST(CanvasThinLine, HugeCoordinatesAreExact) {
  struct Case {
    const char* what;
    Line l;
    std::string want;
  };
  const Case cases[] = {
      {"horizontal from far left to far right", {-1000000000, 1, 1000000000, 1},
       Rows({"....", "####", "....", "...."})},
      {"the whole int range along the diagonal", {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
       Rows({"#...", ".#..", "..#.", "...#"})},
      {"an anti-diagonal across the int range", {INT_MAX, 3 - INT_MAX, 3 - INT_MAX, INT_MAX},
       Rows({"...#", "..#.", ".#..", "#..."})},
      // y = (x + 2^31) * 3 / (2^32 - 1) is a hair above 1.5 for x >= 0: row 2.
      {"a shallow slope across the int range", {INT_MIN, 0, INT_MAX, 3},
       Rows({"....", "....", "####", "...."})},
      {"vertical from INT_MIN to INT_MAX", {2, INT_MIN, 2, INT_MAX},
       Rows({"..#.", "..#.", "..#.", "..#."})},
      {"far outside on both ends", {-1000000000, 500000000, -999999000, 500000100},
       Rows({"....", "....", "....", "...."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Draw(4, 4, c.l, 1), c.want);
  }
}

// ---- wide pen ----------------------------------------------------------------------------

TEST(CanvasWideLine, WidthAndRoundCaps) {
  struct Case {
    const char* what;
    int w, h, pen;
    Line l;
    std::string want;
  };
  const Case cases[] = {
      // An even width covers the line's row and the one above; the caps reach one pixel.
      {"width 2 horizontal", 12, 4, 2, {1, 2, 9, 2},
       Rows({"............", "##########..", "##########..", "............"})},
      {"width 2 vertical", 4, 10, 2, {2, 1, 2, 7},
       Rows({".##.", ".##.", ".##.", ".##.", ".##.", ".##.", ".##.", ".##.", "....", "...."})},
      {"width 2 diagonal", 8, 8, 2, {1, 1, 6, 6},
       Rows({"##......", "###.....", ".###....", "..###...", "...###..", "....###.", ".....##.",
             "........"})},
      {"width 5 horizontal", 14, 7, 5, {3, 3, 10, 3},
       Rows({"..............", "..##########..", ".############.", ".############.",
             ".############.", "..##########..", ".............."})},
      {"width 5 vertical", 7, 12, 5, {3, 3, 3, 8},
       Rows({".......", "..###..", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.",
             ".#####.", ".#####.", ".#####.", "..###..", "......."})},
      {"width 5 diagonal", 12, 12, 5, {3, 3, 8, 8},
       Rows({"............", "..###.......", ".#####......", ".######.....", ".#######....",
             "..#######...", "...#######..", "....#######.", ".....######.", "......#####.",
             ".......###..", "............"})},
      {"width 5 zero length is a disc", 7, 7, 5, {3, 3, 3, 3},
       Rows({".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."})},
      {"width 2 zero length is a square", 4, 4, 2, {2, 2, 2, 2},
       Rows({"....", ".##.", ".##.", "...."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Draw(c.w, c.h, c.l, c.pen), c.want);
    EXPECT_EQ(Draw(c.w, c.h, {c.l.x1, c.l.y1, c.l.x0, c.l.y0}, c.pen), c.want) << "reversed";
  }
}

TEST(CanvasWideLine, MirrorsAndTransposesWithTheLine) {
  // Mirroring a stroke about x = C mirrors its pixels about C (odd widths) or C - 1/2 (even
  // widths, whose samples sit half a pixel off); swapping x and y swaps them. A one-sided
  // slip in the span arithmetic shows up here.
  constexpr int kS = 24;
  const Line lines[] = {{4, 5, 17, 9}, {6, 3, 9, 19}, {5, 5, 15, 15}, {12, 4, 12, 18},
                        {3, 11, 20, 11}, {7, 16, 16, 6}, {10, 10, 11, 12}};
  for (int pen : {2, 3, 4, 5, 6, 7}) {
    const int c = 23;  // x -> c - x keeps the lines in range
    for (const Line& l : lines) {
      SCOPED_TRACE(testing::Message() << "pen " << pen << " (" << l.x0 << "," << l.y0 << ")->("
                                      << l.x1 << "," << l.y1 << ")");
      const std::string p = Draw(kS, kS, l, pen);
      const std::string mirrored = Draw(kS, kS, {c - l.x0, l.y0, c - l.x1, l.y1}, pen);
      const std::string transposed = Draw(kS, kS, {l.y0, l.x0, l.y1, l.x1}, pen);
      const int shift = pen % 2 == 0 ? 1 : 0;
      for (int y = 0; y < kS; ++y)
        for (int x = 0; x < kS; ++x) {
          const char here = p[y * (kS + 1) + x];
          const int mx = c - shift - x;
          if (mx >= 0 && mx < kS) {
            ASSERT_EQ(here, mirrored[y * (kS + 1) + mx]) << x << "," << y;
          }
          ASSERT_EQ(here, transposed[x * (kS + 1) + y]) << x << "," << y;
        }
    }
  }
}

TEST(CanvasWideLine, ClippingNeverChangesThePixelsInside) {
  constexpr int kW = 9, kH = 7, kOff = 60;
  const int xs[] = {-41, -6, -2, 0, 4, 8, 9, 13, 47};
  const int ys[] = {-37, -5, -1, 0, 3, 6, 7, 11, 43};
  for (int pen : {2, 5, 8})
    for (int x0 : xs)
      for (int y0 : ys)
        for (int x1 : xs)
          for (int y1 : ys) {
            const Line l{x0, y0, x1, y1};
            ASSERT_EQ(Draw(kW, kH, l, pen), DrawUnclipped(kW, kH, l, pen, kOff, kOff, 140, 140))
                << "pen " << pen << " (" << x0 << "," << y0 << ")->(" << x1 << "," << y1 << ")";
          }
}

TEST(CanvasWideLine, HugeCoordinates) {
  struct Case {
    const char* what;
    int pen;
    Line l;
    std::string want;
  };
  const Case cases[] = {
      {"width 3 horizontal across a billion pixels", 3, {-1000000000, 2, 1000000000, 2},
       Rows({".....", "#####", "#####", "#####", "....."})},
      {"width 3 along the whole int diagonal", 3, {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
       Rows({"###..", "####.", "#####", ".####", "..###"})},
      {"width 2 vertical from INT_MAX to INT_MIN", 2, {3, INT_MAX, 3, INT_MIN},
       Rows({"..##.", "..##.", "..##.", "..##.", "..##."})},
      {"wide stroke far outside", 9, {-1000000000, 500000000, 1000000000, 500000000},
       Rows({".....", ".....", ".....", ".....", "....."})},
      {"huge pen", INT_MAX, {2, 2, 2, 2}, Rows({"#####", "#####", "#####", "#####", "#####"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Draw(5, 5, c.l, c.pen), c.want);
  }
}

// ---- fills and single pixels ---------------------------------------------------------------

TEST(CanvasFillRect, ClipsAndExcludesRightAndBottom) {
  struct Case {
    const char* what;
    TRect r;
    std::string want;
  };
  const Case cases[] = {
      {"inside", {1, 1, 3, 2}, Rows({"....", ".##.", "...."})},
      {"over the left and top edges", {-5, -5, 2, 2}, Rows({"##..", "##..", "...."})},
      {"over the right and bottom edges", {2, 1, 9, 9}, Rows({"....", "..##", "..##"})},
      {"the whole int range", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Rows({"####", "####", "####"})},
      {"empty", {2, 1, 2, 3}, Rows({"....", "....", "...."})},
      {"inverted", {3, 2, 1, 0}, Rows({"....", "....", "...."})},
      {"wholly outside", {4, 0, 8, 3}, Rows({"....", "....", "...."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap b;
    b.SetSize(4, 3);
    Clear(b);
    b.Canvas().Brush.Color = 0x123456;
    b.Canvas().FillRect(c.r);
    EXPECT_EQ(Picture(b), c.want);
  }
}

TEST(CanvasPixels, ColourLayoutAndOutsideAccess) {
  TBitmap b;
  b.SetSize(3, 2);
  Clear(b, 0x0A0B0C);
  TCanvas& c = b.Canvas();
  c.SetPixel(1, 1, 0x00332211);  // blue 0x33, green 0x22, red 0x11
  EXPECT_EQ(b.ScanLine(1)[1], 0x00112233u) << "stored as 0x00RRGGBB";
  EXPECT_EQ(c.GetPixel(1, 1), 0x00332211u);
  EXPECT_EQ(b.ScanLine(0)[0], 0x000C0B0Au);

  const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2},
                                         {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MAX, 0}};
  for (auto [x, y] : outside) {
    c.SetPixel(x, y, kInk);
    EXPECT_EQ(c.GetPixel(x, y), clBlack) << x << "," << y;
  }
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      if (x != 1 || y != 1) {
        EXPECT_EQ(c.GetPixel(x, y), 0x0A0B0Cu) << x << "," << y;
      }
}

TEST(CanvasBitmap, SizesAndReuse) {
  TBitmap b;
  EXPECT_EQ(b.Width(), 0);
  b.SetSize(-3, 5);
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 5);
  // Nothing to draw on: every operation is a no-op.
  TCanvas& c = b.Canvas();
  c.Pen.Width = 4;
  c.MoveTo(0, 0);
  c.LineTo(3, 3);
  c.Pen.Width = 1;
  c.LineTo(0, 1);
  c.FillRect(TRect{0, 0, 5, 5});
  c.SetPixel(0, 0, kInk);
  EXPECT_EQ(c.GetPixel(0, 0), clBlack);

  b.SetSize(64, 48);
  const std::uint32_t* first = b.ScanLine(0);
  b.SetSize(40, 40);
  b.SetSize(48, 64);
  EXPECT_EQ(b.ScanLine(0), first) << "a size within the old capacity reuses the pixels";
  EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), 48);
  Clear(b);
  c.SetPixel(47, 63, kInk);
  EXPECT_EQ(c.GetPixel(47, 63), kInk);
}

struct StorageCase {
  const char* name;
  int w, h;
  std::size_t held;  // words held afterwards, starting from 1000 x 1000
};

TEST(CanvasBitmap, StorageFollowsTheSizeDownAndUp) {
  const StorageCase cases[] = {
      {"a little smaller keeps what it holds", 900, 900, 1000 * 1000},
      {"a quarter exactly still keeps it", 500, 500, 1000 * 1000},
      {"well below gives it back", 100, 100, 100 * 100},
      {"empty holds nothing", 0, 0, 0},
      {"larger takes exactly what it needs", 1500, 1000, 1500 * 1000},
  };
  for (const StorageCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap b;
    ASSERT_TRUE(b.SetSize(1000, 1000));
    ASSERT_TRUE(b.SetSize(c.w, c.h));
    EXPECT_EQ(b.OwnStorage(), c.held);
    EXPECT_EQ(b.Width(), c.w);
    EXPECT_EQ(b.Height(), c.h);
    if (c.w > 0) {
      b.Canvas().SetPixel(c.w - 1, c.h - 1, kInk);
      EXPECT_EQ(b.Canvas().GetPixel(c.w - 1, c.h - 1), kInk);
    }
  }
}

TEST(CanvasBitmap, ASizeWhoseStorageCannotBeHadLeavesItEmpty) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators end the process instead of failing";
#endif
  // More than any machine can hold, and more than the index type can count.
  for (auto [w, h] : {std::pair{1 << 30, 1 << 30}, {INT_MAX, INT_MAX}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    TBitmap b;
    ASSERT_TRUE(b.SetSize(64, 64));
    EXPECT_FALSE(b.SetSize(w, h));
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_EQ(b.OwnStorage(), 0u) << "the old storage is given back, not kept";
    EXPECT_TRUE(b.Refuses(w, h));
    EXPECT_FALSE(b.SetSize(w, h)) << "the same size fails again";
    EXPECT_FALSE(b.Refuses(64, 64));
    // Drawing on the empty bitmap does nothing.
    b.Canvas().Pen.Width = 3;
    b.Canvas().LineTo(100, 100);
    b.Canvas().FillRect(TRect{0, 0, 10, 10});
    ASSERT_TRUE(b.SetSize(64, 64)) << "another size is tried";
    EXPECT_FALSE(b.Refuses(w, h)) << "and the refused one may be tried again later";
  }
}

// A picture past 1 GiB is refused before any allocation, even where memory could hold
// it; up to 1 GiB, only memory decides (the sizes that fit are not allocated here).
TEST(CanvasBitmap, ASizePastTheLargestPictureIsRefusedWithoutTrying) {
  struct Case {
    int w, h;
    bool fits;
  };
  const Case cases[] = {
      {16384, 16384, true},      // exactly 1 GiB
      {16385, 16384, false},     // one column more
      {16384, 16385, false},     // one row more
      {1, 1 << 28, true},        // the same count of pixels in one column
      {(1 << 28) + 1, 1, false}, // and one more in one row
      {65535, 65535, false},     // the largest window X11 makes
      {INT_MAX, 1, false},
      {0, INT_MAX, true},        // empty: nothing to hold
      {-5, INT_MAX, true},       // negative counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    EXPECT_EQ(TBitmap::Fits(c.w, c.h), c.fits);
    if (c.fits) continue;
    TBitmap b;
    ASSERT_TRUE(b.SetSize(64, 64));
    EXPECT_FALSE(b.SetSize(c.w, c.h));
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_EQ(b.OwnStorage(), 0u) << "the old storage is given back, not kept";
    EXPECT_TRUE(b.Refuses(c.w, c.h));
    ASSERT_TRUE(b.SetSize(1024, 768)) << "an ordinary size is drawn again";
    EXPECT_EQ(b.OwnStorage(), 1024u * 768u);
  }
}

// A lender that counts what comes back.
struct CountingLender final : TPixelLender {
  int returned = 0;
  void Returned(TBitmap&) override { ++returned; }
};

TEST(CanvasBitmap, BorrowedPixelsAreDrawnInPlaceAndGoBackOnce) {
  std::vector<std::uint32_t> memory(8 * 4, 0x123456);
  CountingLender lender;
  {
    TBitmap b;
    ASSERT_TRUE(b.SetSize(100, 100));
    b.Borrow(memory.data(), 8, 4, lender);
    EXPECT_TRUE(b.Borrowed());
    EXPECT_EQ(b.OwnStorage(), 0u) << "its own storage is given back";
    EXPECT_EQ(b.Canvas().GetPixel(7, 3), TBitmap::FromPixel(0x123456)) << "the memory's content";
    b.Canvas().SetPixel(7, 3, kInk);
    EXPECT_EQ(memory[3 * 8 + 7], TBitmap::ToPixel(kInk));
    EXPECT_TRUE(b.SetSize(5, 5));
    EXPECT_FALSE(b.Borrowed());
    EXPECT_EQ(lender.returned, 1) << "sizing again returns the memory";
    b.Canvas().Brush.Color = clWhite;
    b.Canvas().FillRect(TRect{0, 0, 5, 5});
    EXPECT_EQ(memory[0], 0x123456u) << "own storage again";

    b.Borrow(memory.data(), 8, 4, lender);
    b.Reclaim();
    EXPECT_FALSE(b.Borrowed());
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(lender.returned, 1) << "a reclaim is not returned";
    b.Canvas().SetPixel(0, 0, kInk);
    EXPECT_EQ(memory[0], 0x123456u);

    b.Borrow(memory.data(), 8, 4, lender);
  }
  EXPECT_EQ(lender.returned, 2) << "destruction returns the memory";
}

TEST(CanvasRecorder, RecordsEachLineWithItsPen) {
  TBitmap b;
  b.SetSize(8, 8);
  std::vector<TStrokeRecord> rec;
  TCanvas& c = b.Canvas();
  c.SetRecorder(&rec);
  c.Pen.Color = 0x102030;
  c.Pen.Width = 3;
  c.MoveTo(1, 2);
  c.LineTo(5, 6);
  c.Pen.Width = 1;
  c.LineTo(-7, 0);
  c.SetRecorder(nullptr);
  c.LineTo(0, 0);
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[0].X1, 1);
  EXPECT_EQ(rec[0].Y2, 6);
  EXPECT_EQ(rec[0].Width, 3);
  EXPECT_EQ(rec[0].Color, 0x102030u);
  EXPECT_EQ(rec[1].X1, 5);
  EXPECT_EQ(rec[1].X2, -7);
  EXPECT_EQ(rec[1].Width, 1);
}

// ---- stretch -------------------------------------------------------------------------------

namespace {

// A w x h source whose every pixel has its own colour: (x, y) -> 0x00YYXX + 1 in stored form.
void FillIndexed(TBitmap& src, int w, int h) {
  src.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src.ScanLine(y)[x] = 0x00010101u + (static_cast<std::uint32_t>(y) << 8) + x;
}

int SrcX(std::uint32_t p) { return static_cast<int>((p - 0x00010101u) & 0xFF); }
int SrcY(std::uint32_t p) { return static_cast<int>(((p - 0x00010101u) >> 8) & 0xFF); }

std::string Columns(const TBitmap& b, int y) {
  std::string s;
  for (int x = 0; x < b.Width(); ++x) {
    const std::uint32_t p = b.ScanLine(y)[x];
    s += p == 0 ? '.' : static_cast<char>('0' + SrcX(p));
  }
  return s;
}

std::string RowsOf(const TBitmap& b, int x) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y) {
    const std::uint32_t p = b.ScanLine(y)[x];
    s += p == 0 ? '.' : static_cast<char>('0' + SrcY(p));
  }
  return s;
}

}  // namespace

TEST(CanvasStretch, MapsWholePixelsByTheirCentres) {
  struct Case {
    const char* what;
    int sw, sh, dw, dh;
    TRect dest;
    std::string cols, rows;  // source column of each destination column (row 0), and so on
  };
  const Case cases[] = {
      {"same size", 4, 3, 4, 3, {0, 0, 4, 3}, "0123", "012"},
      {"2x up repeats every pixel twice", 3, 2, 6, 4, {0, 0, 6, 4}, "001122", "0011"},
      {"3x up", 2, 2, 6, 6, {0, 0, 6, 6}, "000111", "000111"},
      {"2x down keeps the odd columns and rows", 8, 6, 4, 3, {0, 0, 4, 3}, "1357", "135"},
      {"3 to 2", 3, 3, 2, 2, {0, 0, 2, 2}, "02", "02"},
      {"4 to 3 drops one", 4, 4, 3, 3, {0, 0, 3, 3}, "023", "023"},
      {"2 to 5", 2, 2, 5, 5, {0, 0, 5, 5}, "00111", "00111"},
      {"offset inside a larger bitmap", 2, 2, 7, 6, {2, 1, 6, 5}, "..0011.", ".0011."},
      {"clipped on the left and top", 4, 4, 3, 3, {-2, -4, 6, 4}, "112", "223"},
      {"clipped on the right and bottom", 2, 2, 4, 3, {1, 1, 9, 9}, ".000", ".00"},
      {"the whole int range", 2, 2, 4, 4, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, "1111", "1111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap src, dst;
    FillIndexed(src, c.sw, c.sh);
    dst.SetSize(c.dw, c.dh);
    Clear(dst);
    dst.Canvas().SetStretchBltMode(COLORONCOLOR);
    dst.Canvas().StretchDraw(c.dest, src);
    const int probeRow = std::min(c.dh - 1, std::max(c.dest.Top, 0));
    const int probeCol = std::min(c.dw - 1, std::max(c.dest.Left, 0));
    EXPECT_EQ(Columns(dst, probeRow), c.cols);
    EXPECT_EQ(RowsOf(dst, probeCol), c.rows);
    // Each destination pixel is a whole source pixel, and columns and rows map independently.
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw; ++x) {
        const std::uint32_t p = dst.ScanLine(y)[x];
        if (p == 0) continue;
        ASSERT_LT(SrcX(p), c.sw);
        ASSERT_LT(SrcY(p), c.sh);
        ASSERT_EQ(SrcX(p), SrcX(dst.ScanLine(probeRow)[x])) << x << "," << y;
        ASSERT_EQ(SrcY(p), SrcY(dst.ScanLine(y)[probeCol])) << x << "," << y;
      }
  }
}

TEST(CanvasStretch, EmptyDestinationsDrawNothing) {
  TBitmap src, dst;
  FillIndexed(src, 3, 3);
  dst.SetSize(4, 4);
  const TRect dests[] = {{1, 1, 1, 4}, {0, 2, 4, 2}, {3, 3, 0, 0}, {4, 0, 8, 4}, {0, -5, 4, 0}};
  for (const TRect& d : dests) {
    Clear(dst);
    dst.Canvas().StretchDraw(d, src);
    EXPECT_EQ(Lit(Picture(dst)), 0) << d.Left << "," << d.Top << "," << d.Right << "," << d.Bottom;
  }
  TBitmap empty;
  Clear(dst);
  dst.Canvas().StretchDraw(TRect{0, 0, 4, 4}, empty);
  EXPECT_EQ(Lit(Picture(dst)), 0);
}

TEST(CanvasStretch, ANewGeometryRebuildsTheColumnMap) {
  // Same clipped width each time, different mapping: a stale map would repeat the first.
  TBitmap src3, src2, dst;
  FillIndexed(src3, 3, 1);
  FillIndexed(src2, 2, 1);
  dst.SetSize(3, 1);
  struct Step {
    const TBitmap* src;
    TRect dest;
    std::string want;
  };
  const Step steps[] = {
      {&src3, {0, 0, 3, 1}, "012"},
      {&src3, {-3, 0, 3, 1}, "122"},
      {&src3, {0, 0, 6, 1}, "001"},
      {&src2, {0, 0, 6, 1}, "000"},
      {&src2, {0, 0, 3, 1}, "011"},
      {&src3, {0, 0, 3, 1}, "012"},
  };
  for (const Step& s : steps) {
    Clear(dst);
    dst.Canvas().StretchDraw(s.dest, *s.src);
    EXPECT_EQ(Columns(dst, 0), s.want) << s.dest.Left << ".." << s.dest.Right;
  }
}

TEST(CanvasStretch, EveryPathFollowsTheCentreMapping) {
  // Same-size rows are copied, enlarged rows written as runs, reduced rows gathered, and
  // repeated rows copied from the row above: each must agree with the mapping pixel for pixel,
  // and nothing outside the destination may change.
  struct Case {
    int sw, sh, bw, bh;
    TRect dest;
  };
  const Case cases[] = {
      {16, 12, 16, 12, {0, 0, 16, 12}},       // 1:1
      {16, 12, 20, 14, {3, 1, 19, 13}},       // 1:1, offset
      {16, 12, 40, 30, {0, 0, 40, 30}},       // x2.5
      {16, 12, 45, 34, {0, 0, 45, 34}},       // x2.8
      {16, 12, 64, 48, {-7, -5, 57, 43}},     // x4, clipped on both sides
      {16, 12, 80, 60, {1, 2, 79, 59}},       // x4.9: runs longer than four
      {4, 3, 43, 31, {0, 0, 43, 31}},         // x10.75: runs longer than eight
      {16, 12, 17, 13, {0, 0, 17, 13}},       // barely larger
      {16, 12, 15, 11, {0, 0, 15, 11}},       // barely smaller
      {16, 12, 7, 5, {0, 0, 7, 5}},           // reduced
      {16, 12, 30, 20, {-100, -3, 25, 19}},   // far off on the left
      {64, 48, 30, 30, {2, 3, 12, 30}},       // reduced in x, enlarged in y... almost
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " into (" << c.dest.Left << ","
                                    << c.dest.Top << ")-(" << c.dest.Right << "," << c.dest.Bottom
                                    << ") of " << c.bw << "x" << c.bh);
    TBitmap src, dst;
    FillIndexed(src, c.sw, c.sh);
    dst.SetSize(c.bw, c.bh);
    constexpr std::uint32_t kUntouched = 0x00FEFEFE;
    Clear(dst, TBitmap::FromPixel(kUntouched));
    dst.Canvas().StretchDraw(c.dest, src);
    const long long dw = c.dest.Width(), dh = c.dest.Height();
    for (int y = 0; y < c.bh; ++y)
      for (int x = 0; x < c.bw; ++x) {
        const bool inside = x >= c.dest.Left && x < c.dest.Right && y >= c.dest.Top && y < c.dest.Bottom;
        const std::uint32_t want =
            inside ? src.ScanLine(static_cast<int>((2LL * (y - c.dest.Top) + 1) * c.sh / (2 * dh)))
                         [(2LL * (x - c.dest.Left) + 1) * c.sw / (2 * dw)]
                   : kUntouched;
        ASSERT_EQ(dst.ScanLine(y)[x], want) << x << "," << y;
      }
  }
}

namespace {

// True when dst holds inside dest what a full stretch of src into dest gives.
bool MatchesFullStretch(const TBitmap& dst, const TBitmap& src, const TRect& dest) {
  TBitmap ref;
  ref.SetSize(dst.Width(), dst.Height());
  ref.Canvas().StretchDraw(dest, src);
  for (int y = std::max(dest.Top, 0); y < std::min(dest.Bottom, dst.Height()); ++y)
    for (int x = std::max(dest.Left, 0); x < std::min(dest.Right, dst.Width()); ++x)
      if (dst.ScanLine(y)[x] != ref.ScanLine(y)[x]) return false;
  return true;
}

}  // namespace

TEST(CanvasStretch, ChangedOnlyWritesAndReportsTheRowsOfChangedSourceRows) {
  struct Case {
    int sw, sh, bw, bh;
    TRect dest;
    int changedRow;      // the source row changed in the third call
    int top, bottom;     // the destination rows it fills
  };
  const Case cases[] = {
      {16, 12, 16, 12, {0, 0, 16, 12}, 5, 5, 6},        // 1:1
      {16, 12, 32, 24, {0, 0, 32, 24}, 5, 10, 12},      // x2, each row twice
      {16, 12, 45, 34, {0, 0, 45, 34}, 0, 0, 3},        // x2.8, runs
      {16, 12, 22, 17, {0, 0, 22, 17}, 11, 16, 17},     // x1.4
      {16, 12, 8, 6, {0, 0, 8, 6}, 5, 2, 3},            // halved: row 5 is drawn
      {16, 12, 40, 30, {-4, -6, 36, 24}, 2, 0, 1},      // clipped: row 2 shows its last line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " into " << c.bw << "x" << c.bh);
    TBitmap src, dst;
    FillIndexed(src, c.sw, c.sh);
    dst.SetSize(c.bw, c.bh);
    Clear(dst);
    TRect bands[4];
    const int y0 = std::max(c.dest.Top, 0), y1 = std::min(c.dest.Bottom, c.bh);
    // The first call writes every row.
    ASSERT_EQ(dst.Canvas().StretchDrawChanged(c.dest, src, bands, 4), 1);
    EXPECT_EQ(bands[0].Top, y0);
    EXPECT_EQ(bands[0].Bottom, y1);
    EXPECT_EQ(bands[0].Left, std::max(c.dest.Left, 0));
    EXPECT_EQ(bands[0].Right, std::min(c.dest.Right, c.bw));
    EXPECT_TRUE(MatchesFullStretch(dst, src, c.dest));

    // Nothing changed: nothing is written (a mark left in the destination stays).
    std::uint32_t& corner = dst.ScanLine(y0)[std::max(c.dest.Left, 0)];
    const std::uint32_t drawn = corner;
    corner = 0x00ABCDEF;
    EXPECT_EQ(dst.Canvas().StretchDrawChanged(c.dest, src, bands, 4), 0);
    EXPECT_EQ(corner, 0x00ABCDEFu);
    corner = drawn;

    // One pixel of one row changes (any column of it: the whole row counts).
    src.ScanLine(c.changedRow)[c.sw - 1] ^= 0x00808080;
    ASSERT_EQ(dst.Canvas().StretchDrawChanged(c.dest, src, bands, 4), 1);
    EXPECT_EQ(bands[0].Top, c.top);
    EXPECT_EQ(bands[0].Bottom, c.bottom);
    EXPECT_TRUE(MatchesFullStretch(dst, src, c.dest));
  }
}

TEST(CanvasStretch, ChangedBandsMergeWhenCloseAndAreCappedInNumber) {
  struct Case {
    const char* name;
    std::vector<int> rows;  // source rows changed, 1:1 into 40 rows
    int maxBands;
    std::vector<std::pair<int, int>> bands;
  };
  const Case cases[] = {
      {"rows a few apart share a band", {3, 7, 12}, 4, {{3, 13}}},
      {"rows far apart get bands of their own", {3, 20, 39}, 4, {{3, 4}, {20, 21}, {39, 40}}},
      {"the last band takes in the rest", {3, 20, 39}, 2, {{3, 4}, {20, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap src, dst;
    FillIndexed(src, 8, 40);
    dst.SetSize(8, 40);
    const TRect dest{0, 0, 8, 40};
    TRect bands[4];
    dst.Canvas().StretchDrawChanged(dest, src, bands, c.maxBands);
    for (int r : c.rows) src.ScanLine(r)[0] ^= 1;
    const int n = dst.Canvas().StretchDrawChanged(dest, src, bands, c.maxBands);
    ASSERT_EQ(n, static_cast<int>(c.bands.size()));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(bands[i].Top, c.bands[i].first) << "band " << i;
      EXPECT_EQ(bands[i].Bottom, c.bands[i].second) << "band " << i;
    }
  }
}

TEST(CanvasStretch, ChangedOnlyStartsOverWhenWhatItDrewMayBeGone) {
  struct Case {
    const char* name;
    void (*between)(TBitmap& dst, const TBitmap& src);
  };
  const Case cases[] = {
      {"a plain stretch", [](TBitmap& d, const TBitmap& s) { d.Canvas().StretchDraw(TRect{0, 0, 32, 24}, s); }},
      {"new storage of the same size", [](TBitmap& d, const TBitmap&) { d.SetSize(32, 24); }},
      {"another rectangle", [](TBitmap& d, const TBitmap& s) {
         TRect b[1];
         d.Canvas().StretchDrawChanged(TRect{0, 0, 16, 12}, s, b, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap src, dst;
    FillIndexed(src, 16, 12);
    dst.SetSize(32, 24);
    const TRect dest{0, 0, 32, 24};
    TRect bands[2];
    dst.Canvas().StretchDrawChanged(dest, src, bands, 2);
    c.between(dst, src);
    Clear(dst);
    ASSERT_EQ(dst.Canvas().StretchDrawChanged(dest, src, bands, 2), 1);
    EXPECT_EQ(bands[0].Top, 0);
    EXPECT_EQ(bands[0].Bottom, 24);
    EXPECT_TRUE(MatchesFullStretch(dst, src, dest));
  }
}

TEST(CanvasStretch, AfterFramesThatChangeEveryRowTheFewChangedRowsAreFoundAgain) {
  // Frames that change every row make the stretch stop hashing for a while; once frames
  // change little again, it must find that out and report the few rows, and every frame
  // must be drawn right meanwhile.
  TBitmap src, dst;
  FillIndexed(src, 16, 40);
  dst.SetSize(32, 80);
  const TRect dest{0, 0, 32, 80};
  TRect bands[4];
  int n = 0;
  for (int frame = 0; frame < 40; ++frame) {
    for (int y = 0; y < 40; ++y) src.ScanLine(y)[15] ^= 1;
    n = dst.Canvas().StretchDrawChanged(dest, src, bands, 4);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(bands[0].Bottom - bands[0].Top, 80) << "frame " << frame;
    ASSERT_TRUE(MatchesFullStretch(dst, src, dest)) << "frame " << frame;
  }
  int narrowAfter = -1;
  for (int frame = 0; frame < 40 && narrowAfter < 0; ++frame) {
    src.ScanLine(20)[3] ^= 1;
    n = dst.Canvas().StretchDrawChanged(dest, src, bands, 4);
    ASSERT_TRUE(MatchesFullStretch(dst, src, dest)) << "frame " << frame;
    if (n == 1 && bands[0].Top == 40 && bands[0].Bottom == 42) narrowAfter = frame;
  }
  EXPECT_GE(narrowAfter, 0) << "the one changed row was never found again";
  EXPECT_LE(narrowAfter, 20);
}
