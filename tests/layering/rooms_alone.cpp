// Must link with the rasteriser and PNG rooms alone: they need no driver and no toolkit,
// so a call from them into either leaves a symbol this program cannot find.
#include <cstdint>
#include <vector>

#include "platform/graphics.h"
#include "platform/png/png_decode.h"
#include "platform/png/png_vet.h"
#include "platform/raster/picture_scale.h"

int main() {
  TBitmap picture, window;
  picture.SetSize(4, 4);
  picture.Canvas().Pen.Width = 2;
  picture.Canvas().MoveTo(0, 0);
  picture.Canvas().LineTo(3, 3);
  picture.Canvas().FillRect({0, 0, 1, 1});
  window.SetSize(8, 8);
  TRect bands[2];
  window.Canvas().StretchDrawChanged({0, 0, 8, 8}, picture, bands, 2);
  std::vector<std::uint32_t> scaled;
  raster::Resample(picture.ScanLine(0), 4, 4, 2, 2, scaled);
  raster::Blend(window, scaled.data(), 2, 2, 0, 0, {0, 0, 8, 8});
  const unsigned char bytes[8] = {};
#ifdef KALVERN_PNG_BUILT_IN_DECODER
  int w = 0, h = 0;
  (void)png::DecodeVetted(bytes, sizeof bytes, w, h, scaled);
#endif
  return png::PngFileAcceptable(bytes, sizeof bytes) ? 1 : 0;
}
