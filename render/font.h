#pragma once
// The vector font's measures and where the HUD sets its texts, as plain values and
// functions: the form's TextWidth and DrawHud use them, and the end-to-end geometry tool
// prints where a glyph's stroke falls without a window.
#include <cstddef>
#include <string_view>

// Each glyph is drawn in a cell 1 wide and 2 high, in units of the text's size.
// The width of `text` at `size`: from the first glyph's left edge to the last one's right.
double FontTextWidth(std::u16string_view text, double size);
// How far right of the text's left end the cell of character `index` starts.
double FontCharOffset(std::u16string_view text, std::size_t index, double size);

// A HUD text's place on the canvas: its left end (or centred across the canvas) and the
// top of its cells, and its size. Lives and charges are formatted with their count.
struct THudTextPlace {
  double X, Y, Size;
  bool Centred;
};
// The lines shown in every mode: the score (glowing), the high score and the level.
inline constexpr THudTextPlace ScorePlace = {36, 20, 15, false};
inline constexpr THudTextPlace HighPlace = {0, 20, 12, true};
inline constexpr THudTextPlace LevelPlace = {869, 20, 12, false};
// The title screen's prompt, and the credit line where its intro brings it to rest.
inline constexpr THudTextPlace StartPromptPlace = {0, 435, 14, true};
inline constexpr THudTextPlace CreditPlace = {0, 712, 12, true};
// The game-over caption and its prompt.
inline constexpr THudTextPlace GameOverPlace = {0, 310, 24, true};
inline constexpr THudTextPlace AgainPromptPlace = {0, 390, 14, true};
inline constexpr std::u16string_view TitleText = u"KALVERN";
inline constexpr THudTextPlace TitlePlace = {0, 245, 28, true};
inline constexpr std::u16string_view HelpLine = u"ARROWS  SPACE-FIRE  Z-SWEEPCHARGE";
inline constexpr THudTextPlace HelpPlace = {0, 650, 11, true};
inline constexpr const char* LivesFormat = "LIVES %d";
inline constexpr THudTextPlace LivesPlace = {36, 62, 11, false};
inline constexpr const char* ZapperFormat = "ZAPPER %d";
inline constexpr THudTextPlace ZapperPlace = {869, 52, 11, false};
