#pragma once
// The picture control: a PNG picture on a form.
#include <cstdint>
#include <vector>

#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/png_image.h"
#include "platform/types.h"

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
