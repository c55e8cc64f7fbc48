#pragma once
// The text label: one line of text on a form.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/types.h"

using TFontStyles = std::uint32_t;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;

struct TFont {
  std::string Name = "Segoe UI";
  int Size = 9;  // points, at 96 pixels per inch (so 15 points make 20 pixels)
  TFontStyles Style = 0;
  TColor Color = clBlack;
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// One line of text on a form, placed at the top of its box and aligned across it. The
// font family is resolved by the system's font configuration, which picks the nearest
// installed face when the named one is missing; with no usable font nothing is drawn.
class TLabel : public TControl {
 public:
  explicit TLabel(TForm* parent);
  ~TLabel() override;

  std::string Caption;
  TFont Font;
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool AutoSize = true;      // the box takes the size of the text when painted
  bool Transparent = false;  // else the box is filled with Color first
  TColor Color = clBlack;

  // Size of the rendered text in pixels; 0 x 0 when there is no text or no font.
  int TextWidth();
  int TextHeight();
  // Path of the font file the label draws with (empty when none was found).
  std::string FontFile();

  void Paint(TBitmap& surface) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
