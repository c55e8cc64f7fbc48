#pragma once
// Pictures and text on forms: the PNG image, the picture control and the text label.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/resources.h"
#include "platform/types.h"

// A decoded PNG picture. Loading never fails loudly: data that is not a complete,
// decodable PNG of acceptable size leaves the image empty.
class TPngImage : public TObject {
 public:
  // Largest picture accepted. The header's dimensions are checked against these before
  // anything is decoded, so a file claiming huge dimensions allocates nothing big.
  static constexpr int MaxSide = 8192;
  // 16 M pixels: a 4K picture with room to spare, at most 64 MB of decoded pixels.
  static constexpr std::int64_t MaxPixels = std::int64_t{16} << 20;

  // Each returns true when a picture was loaded; on false the image is empty.
  bool LoadFromStream(const TResourceStream& stream);
  bool LoadFromFile(const std::string& path);
  void Clear();

  bool Empty() const { return width_ == 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Row y (Width() words), each pixel 0xAARRGGBB with straight (not premultiplied) alpha.
  const std::uint32_t* ScanLine(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * width_;
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// Sets the form's window icon from a PNG carried as the named resource; without the
// resource, or with one that does not decode, the form keeps the platform's icon.
void LoadFormIcon(TForm& form, std::string_view resourceName);

enum class TAlign { alNone, alClient };

// A picture on a form. With Stretch the picture is scaled to the control's box (when
// Proportional too, to the largest size that keeps its aspect ratio, at the top-left);
// without it, drawn at its own size from the top-left. Parts outside the box are cut.
// The area it leaves uncovered shows the form's background.
class TImage : public TControl {
 public:
  explicit TImage(TForm* parent);

  // alClient makes the box the parent's whole client area, and keeps it so.
  void SetAlign(TAlign align);
  TAlign Align() const { return align_; }
  bool Stretch = false;
  bool Proportional = false;

  // Copies the picture in (the image may be freed afterwards); an empty image clears it.
  void SetPicture(const TPngImage& png);
  const TPngImage& Picture() const { return picture_; }
  // Where the picture lands in client pixels for the current box (empty without one).
  TRect DestRect() const;

  void Paint(TBitmap& surface) override;

 private:
  TAlign align_ = TAlign::alNone;
  TPngImage picture_;
  // The picture resampled to the last destination size, premultiplied 0xAARRGGBB; kept
  // so repainting the same box costs a copy and no allocation.
  std::vector<std::uint32_t> scaled_;
  int scaledW_ = 0, scaledH_ = 0;
};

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
