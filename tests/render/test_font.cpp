// The vector font: stroke positions and rounding, case folding, advances, widths, glow
// passes and centring. Strokes are checked as the canvas receives them; a sheet of every
// glyph is kept as a golden frame.
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/golden.h"

namespace {
constexpr TColor Ink = 0x123456;

// A stroke's end points in drawing order. Equality is by position, so the same segment drawn from
// its other end does not match.
struct Line {
  int X1, Y1, X2, Y2;
  bool operator==(const Line&) const = default;
};

// Lets a failed comparison print coordinates instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << "(" << l.X1 << "," << l.Y1 << ")-(" << l.X2 << "," << l.Y2 << ")";
}

// Records what the canvas is asked to draw for as long as it lives.
struct StrokeLog {
  // The canvas is given the address of this object's vector, so the log must stay where it is
  // while attached. The destructor detaches whatever recorder is set and does not restore an
  // earlier one, so logs on one canvas do not nest.
  explicit StrokeLog(TCanvas& c) : canvas(c) { canvas.SetRecorder(&strokes); }
  ~StrokeLog() { canvas.SetRecorder(nullptr); }
  // Leaves out width and colour, which the tests check on the records themselves.
  std::vector<Line> Lines() const {
    std::vector<Line> out;
    for (const TStrokeRecord& s : strokes) out.push_back({s.X1, s.Y1, s.X2, s.Y2});
    return out;
  }
  TCanvas& canvas;
  std::vector<TStrokeRecord> strokes;
};

class FontTest : public FormFixture {
 protected:
  TCanvas& Canvas() { return FBackBuffer->Canvas(); }
};
}  // namespace

TEST_F(FontTest, GlyphStrokesLandOnRoundedPixels) {
  struct Case {
    const char* what;
    std::u16string text;
    double x, y, size;
    std::vector<Line> lines;
  } cases[] = {
      {"hyphen", u"-", 100, 50, 10, {{100, 60, 110, 60}}},
      {"full stop", u".", 100, 50, 10, {{104, 68, 106, 68}}},
      {"I, 102.5 goes to 102", u"I", 100, 50, 5, {{102, 50, 102, 60}}},
      {"I, 103.5 goes to 104", u"I", 101, 50, 5, {{104, 50, 104, 60}}},
      {"lower-case i", u"i", 100, 50, 5, {{102, 50, 102, 60}}},
      {"segments in ascending order", u"1", 0, 0, 10, {{10, 0, 10, 10}, {10, 10, 10, 20}}},
      {"K uses the two diagonals from the middle",
       u"K",
       0,
       0,
       10,
       {{0, 10, 0, 20}, {0, 0, 0, 10}, {0, 10, 10, 0}, {0, 10, 10, 20}}},
      {"R has the half diagonal",
       u"R",
       0,
       0,
       10,
       {{0, 0, 10, 0}, {10, 0, 10, 10}, {0, 10, 0, 20}, {0, 0, 0, 10}, {0, 10, 10, 10},
        {5, 10, 10, 20}}},
      // Each glyph-less character takes its cell; the hyphen lands at 114.5 -> 114.
      {"J has no glyph", u"J-", 100, 50, 10, {{114, 60, 124, 60}}},
      {"lower-case x has no glyph", u"x-", 100, 50, 10, {{114, 60, 124, 60}}},
      {"space", u" -", 100, 50, 10, {{114, 60, 124, 60}}},
      {"per-cent sign", u"%-", 100, 50, 10, {{114, 60, 124, 60}}},
      {"two cells", u"::-", 100, 50, 10, {{129, 60, 139, 60}}},
      // Only a to z fold: characters whose low byte is a letter or a hyphen stay glyph-less.
      {"beyond Latin letters", u"\u0141\u0161\u2D2D\u0130", 0, 0, 10, {}},
      {"copyright sign, then a wider advance",
       u"\u00A9-",
       100,
       50,
       10,
       {{102, 50, 108, 50},
        {108, 50, 111, 55},
        {111, 55, 111, 65},
        {111, 65, 108, 70},
        {108, 70, 102, 70},
        {102, 70, 99, 65},
        {99, 65, 99, 55},
        {99, 55, 102, 50},
        {108, 56, 103, 56},
        {103, 56, 103, 64},
        {103, 64, 108, 64},
        {116, 60, 126, 60}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new log for each case, so no strokes carry over from the one before.
    StrokeLog log(Canvas());
    DrawText(Canvas(), c.text, c.x, c.y, c.size, Ink);
    // The vectors are compared in order, so the sequence of strokes within a glyph is checked too.
    EXPECT_EQ(log.Lines(), c.lines);
    for (const TStrokeRecord& s : log.strokes) {
      // The pen is 2 wide at size 5 as at size 10: it does not grow with the text.
      EXPECT_EQ(s.Width, 2);
      EXPECT_EQ(s.Color, Ink);
    }
  }
}

TEST_F(FontTest, LowerCaseDrawsExactlyLikeUpperCase) {
  StrokeLog lower(Canvas());
  DrawText(Canvas(), u"press enter - level 7 zapper", 20.3, 40.7, 13.1, Ink);
  // Copied before the clear, because both texts are recorded into the same vector.
  std::vector<TStrokeRecord> lowerStrokes = lower.strokes;
  lower.strokes.clear();
  DrawText(Canvas(), u"PRESS ENTER - LEVEL 7 ZAPPER", 20.3, 40.7, 13.1, Ink);
  EXPECT_EQ(lowerStrokes.size(), lower.strokes.size());
  EXPECT_FALSE(lowerStrokes.empty());
  // The size check above does not stop the test, so the loop keeps to the shorter list and cannot
  // run past its end.
  for (std::size_t i = 0; i < std::min(lowerStrokes.size(), lower.strokes.size()); ++i) {
    EXPECT_EQ(lowerStrokes[i].X1, lower.strokes[i].X1) << i;
    EXPECT_EQ(lowerStrokes[i].Y1, lower.strokes[i].Y1) << i;
    EXPECT_EQ(lowerStrokes[i].X2, lower.strokes[i].X2) << i;
    EXPECT_EQ(lowerStrokes[i].Y2, lower.strokes[i].Y2) << i;
  }
}

TEST_F(FontTest, EmptyTextStillSetsThePen) {
  // Both values differ from what DrawText sets, so the checks below fail if an empty text returns
  // before touching the pen.
  Canvas().Pen.Color = clWhite;
  Canvas().Pen.Width = 7;
  StrokeLog log(Canvas());
  DrawText(Canvas(), u"", 10, 10, 10, Ink);
  EXPECT_TRUE(log.strokes.empty());
  EXPECT_EQ(Canvas().Pen.Color, Ink);
  EXPECT_EQ(Canvas().Pen.Width, 2);
}

// The width is the sum of the advances less the gap after the last cell, 0.45 times the size. "AB"
// at size 10 gives 2 * 14.5 - 4.5 = 24.5, and nine cells at size 24 give 9 * 34.8 - 10.8 = 302.4.
// Characters without a glyph count as full cells, and empty text is 0, not a negative gap.
TEST_F(FontTest, WidthRunsFromFirstCellToLastCell) {
  struct Case {
    std::u16string text;
    double size, width;
  } cases[] = {
      {u"", 24, 0},
      {u"A", 10, 10},
      {u"AB", 10, 24.5},
      {u"ab", 10, 24.5},
      {u"J Q", 10, 39},
      {u"GAME OVER", 24, 302.4},
      {u"\u00A9", 10, 11},
      {u"A\u00A9", 10, 25.5},
      {u"\u00A9 2026", 10, 15.5 + 5 * 14.5 - 4.5},
  };
  for (const Case& c : cases) {
    // Narrowing each character is enough for a label in the failure message.
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_NEAR(TextWidth(c.text, c.size), c.width, 1e-9);
  }
}

TEST_F(FontTest, GlowIsTheTextSmearedOnePixelEachSideUnderTheCore) {
  constexpr TColor Glow = 0x8C5A14, Core = 0xFFE66E;
  StrokeLog log(Canvas());
  DrawGlowText(Canvas(), u"-", 36, 50, 10, Glow, Core);
  // Fatal, since the loop below indexes three strokes.
  ASSERT_EQ(log.strokes.size(), 3u);
  const struct {
    int x;
    TColor color;
  } passes[] = {{35, Glow}, {37, Glow}, {36, Core}};
  // The core comes last, so it covers the glow where they overlap. A hyphen is a single stroke,
  // which makes each stroke one whole pass.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(log.strokes[i].X1, passes[i].x);
    EXPECT_EQ(log.strokes[i].X2, passes[i].x + 10);
    EXPECT_EQ(log.strokes[i].Y1, 60);
    EXPECT_EQ(log.strokes[i].Color, passes[i].color);
    EXPECT_EQ(log.strokes[i].Width, 2);
  }
}

TEST_F(FontTest, CentredTextStartsHalfTheRemainingWidthIn) {
  // Nine cells at size 24 are 302.4 wide, so the first starts at 360.8.
  StrokeLog log(Canvas());
  // Hyphens give one stroke per cell, so the first and last strokes mark both ends of the text.
  // The start follows from (1024 - 302.4) / 2 = 360.8.
  DrawTextCentered(Canvas(), u"---------", 100, 24, Ink);
  ASSERT_EQ(log.strokes.size(), 9u);
  EXPECT_EQ(log.strokes.front().X1, 361);
  EXPECT_EQ(log.strokes.back().X2, 663);  // 360.8 + 302.4
  EXPECT_EQ(log.strokes.front().Y1, 124);

  // The recorder stays attached to the emptied vector, so the indexes below start again at 0.
  log.strokes.clear();
  DrawGlowTextCentered(Canvas(), u"---------", 100, 24, 0x111111, Ink);
  // Three passes of nine strokes: 0 to 8 are the left glow, 9 to 17 the right glow and 18 to 26
  // the core. Each glow pass is shifted by one before rounding.
  ASSERT_EQ(log.strokes.size(), 27u);
  EXPECT_EQ(log.strokes[0].X1, 360);  // 359.8
  EXPECT_EQ(log.strokes[9].X1, 362);  // 361.8
  EXPECT_EQ(log.strokes[18].X1, 361);
  EXPECT_EQ(log.strokes[18].Color, Ink);
}

TEST_F(FontTest, GlyphSheet) {
  TCanvas& c = Canvas();
  c.Brush.Color = clBlack;
  // The golden comparison takes in the back buffer, so it is filled first to give the strokes a
  // known background.
  c.FillRect({0, 0, VirtualWidth, VirtualHeight});
  DrawText(c, u"0123456789 -.", 40, 40, 28, 0xFFFFFF);
  DrawText(c, u"ABCDEFGHIJKLM", 40, 160, 28, 0xFFFFFF);
  DrawText(c, u"NOPQRSTUVWXYZ", 40, 280, 28, 0xFFFFFF);
  DrawText(c, u"\u00A9 2026 KALVERN TEAM", 40, 400, 28, 0xFFFFFF);
  DrawGlowText(c, u"GLOW 15000", 40, 520, 28, 0x8C5A14, 0xFFE66E);
  // Small sizes are on the sheet as well, because rounding to whole pixels distorts glyphs most
  // there.
  DrawText(c, u"small text at size 5: level 12", 40, 660, 5, 0xFFFFFF);
  DrawText(c, u"SIZE 11 - HIGH 15000", 40, 700, 11, 0x5AE6FF);
  EXPECT_TRUE(MatchesGolden(*FBackBuffer, "font_sheet"));
}
