// The segmented vector font: glyphs built from 13 straight strokes in a 1 x 2 cell, plus
// the full stop and the copyright sign as point lists.
#include "render/font.h"

#include "app/Unit1.h"
#include "render/pixel.h"

namespace {
struct TGlyphPoint {
  double U, V;
};
struct TStroke {
  TGlyphPoint From, To;
};

constexpr TStroke Segments[13] = {
    {{0, 0}, {1, 0}},      // top
    {{1, 0}, {1, 1}},      // upper right
    {{1, 1}, {1, 2}},      // lower right
    {{0, 2}, {1, 2}},      // bottom
    {{0, 1}, {0, 2}},      // lower left
    {{0, 0}, {0, 1}},      // upper left
    {{0, 1}, {1, 1}},      // middle
    {{0.5, 0}, {0.5, 2}},  // centre vertical
    {{0, 0}, {1, 2}},      // diagonal down to the right
    {{1, 0}, {0, 2}},      // diagonal down to the left
    {{0.5, 1}, {1, 2}},    // half diagonal, centre to bottom right
    {{0, 1}, {1, 0}},      // middle left up to top right
    {{0, 1}, {1, 2}},      // middle left down to bottom right
};

constexpr char16_t Copyright = u'\u00A9';
constexpr char16_t FullStop = u'.';
constexpr double Advance = 1.45;
constexpr double CopyrightAdvance = 1.55;
constexpr int PenWidth = 2;

constexpr TStroke FullStopStroke = {{0.4, 1.8}, {0.6, 1.8}};
// An octagon reaching 0.1 beyond the cell on both sides, closed back on its first point.
constexpr TGlyphPoint CopyrightRing[9] = {{0.2, 0}, {0.8, 0},  {1.1, 0.5},  {1.1, 1.5}, {0.8, 2},
                                          {0.2, 2}, {-0.1, 1.5}, {-0.1, 0.5}, {0.2, 0}};
constexpr TGlyphPoint CopyrightC[4] = {{0.75, 0.55}, {0.3, 0.55}, {0.3, 1.45}, {0.75, 1.45}};

// Segments drawn for a character (bit i is segment i); 0 for a character without glyph.
// Expects letters already folded to upper case.
constexpr std::uint16_t GlyphMask(char16_t c) {
  switch (c) {
    case u'-': return 64;
    case u'0': case u'D': case u'O': return 63;
    case u'1': return 6;
    case u'2': return 91;
    case u'3': return 79;
    case u'4': return 102;
    case u'5': case u'S': return 109;
    case u'6': case u'G': return 125;
    case u'7': return 7;
    case u'8': case u'B': return 127;
    case u'9': return 111;
    case u'A': return 119;
    case u'C': return 57;
    case u'E': return 121;
    case u'F': return 113;
    case u'H': return 118;
    case u'I': return 128;
    case u'K': return 6192;
    case u'L': return 56;
    case u'M': return 183;
    case u'N': return 310;
    case u'P': return 115;
    case u'R': return 1139;
    case u'T': return 129;
    case u'U': return 62;
    case u'V': return 546;
    case u'W': return 190;
    case u'Y': return 110;
    case u'Z': return 521;
    default: return 0;
  }
}

// Each coordinate is rounded on its own; the cursor, y and size stay unrounded.
void MoveToGlyph(TCanvas& canvas, TGlyphPoint p, double cursor, double y, double size) {
  canvas.MoveTo(PixelCoord(cursor + p.U * size), PixelCoord(y + p.V * size));
}
void LineToGlyph(TCanvas& canvas, TGlyphPoint p, double cursor, double y, double size) {
  canvas.LineTo(PixelCoord(cursor + p.U * size), PixelCoord(y + p.V * size));
}

template <std::size_t N>
void DrawPolyline(TCanvas& canvas, const TGlyphPoint (&points)[N], double cursor, double y,
                  double size) {
  MoveToGlyph(canvas, points[0], cursor, y, size);
  for (std::size_t i = 1; i < N; ++i) LineToGlyph(canvas, points[i], cursor, y, size);
}
}  // namespace

double FontCharOffset(std::u16string_view text, std::size_t index, double size) {
  double offset = 0;
  for (char16_t c : text.substr(0, index)) offset += (c == Copyright ? CopyrightAdvance : Advance) * size;
  return offset;
}

double FontTextWidth(std::u16string_view text, double size) {
  if (text.empty()) return 0;
  return FontCharOffset(text, text.size(), size) - 0.45 * size;
}

double TForm1::TextWidth(std::u16string_view text, double size) const {
  return FontTextWidth(text, size);
}

void TForm1::DrawSegment(TCanvas& canvas, int segment, double cursor, double y, double size) {
  if (segment < 0 || segment >= 13) return;
  MoveToGlyph(canvas, Segments[segment].From, cursor, y, size);
  LineToGlyph(canvas, Segments[segment].To, cursor, y, size);
}

void TForm1::DrawText(TCanvas& canvas, std::u16string_view text, double x, double y, double size,
                      TColor color) {
  canvas.Pen.Color = color;
  canvas.Pen.Width = PenWidth;
  double cursor = x;
  for (char16_t c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c & ~0x20);
    if (c == Copyright) {
      DrawPolyline(canvas, CopyrightRing, cursor, y, size);
      DrawPolyline(canvas, CopyrightC, cursor, y, size);
      cursor += CopyrightAdvance * size;
    } else if (c == FullStop) {
      MoveToGlyph(canvas, FullStopStroke.From, cursor, y, size);
      LineToGlyph(canvas, FullStopStroke.To, cursor, y, size);
      cursor += Advance * size;
    } else {
      const std::uint16_t mask = GlyphMask(c);
      for (int i = 0; i < 13; ++i) {
        if (mask & (1u << i)) DrawSegment(canvas, i, cursor, y, size);
      }
      cursor += Advance * size;
    }
  }
}

void TForm1::DrawGlowText(TCanvas& canvas, std::u16string_view text, double x, double y,
                          double size, TColor glow, TColor core) {
  // The glow is the text smeared a pixel to each side, the core drawn on top.
  DrawText(canvas, text, x - 1, y, size, glow);
  DrawText(canvas, text, x + 1, y, size, glow);
  DrawText(canvas, text, x, y, size, core);
}

void TForm1::DrawTextCentered(TCanvas& canvas, std::u16string_view text, double y, double size,
                              TColor color) {
  DrawText(canvas, text, (VirtualWidth - TextWidth(text, size)) / 2, y, size, color);
}

void TForm1::DrawGlowTextCentered(TCanvas& canvas, std::u16string_view text, double y,
                                  double size, TColor glow, TColor core) {
  DrawGlowText(canvas, text, (VirtualWidth - TextWidth(text, size)) / 2, y, size, glow, core);
}
