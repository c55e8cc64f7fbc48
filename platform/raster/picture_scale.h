#pragma once
// Resampling and blending of premultiplied pictures, for the picture and text controls.
#include <cstdint>
#include <vector>

#include "platform/graphics.h"

namespace raster {

// Straight-alpha 0xAARRGGBB to premultiplied.
std::uint32_t Premultiply(std::uint32_t p);

// The straight-alpha picture at src (sw x sh, rows sw words apart) scaled to w x h with a
// box filter, premultiplied: shrinking keeps thin lines as dimmer lines instead of
// dropping them.
void Resample(const std::uint32_t* src, int sw, int sh, int w, int h,
              std::vector<std::uint32_t>& out);

// Draws premultiplied ARGB pixels (w x h) with their top-left at (x, y) onto the surface,
// limited to the clip rectangle.
void Blend(TBitmap& surface, const std::uint32_t* src, int w, int h, int x, int y, TRect clip);

}  // namespace raster
