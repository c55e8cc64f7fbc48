#pragma once
// Resampling and blending of premultiplied pictures, for the picture and text controls.
// Shared by every backend: no system calls.
#include <cstdint>
#include <vector>

#include "platform/graphics.h"
#include "platform/images.h"

namespace platcommon {

// Straight-alpha 0xAARRGGBB to premultiplied.
std::uint32_t Premultiply(std::uint32_t p);

// The picture scaled to w x h with a box filter, premultiplied: shrinking keeps thin lines
// as dimmer lines instead of dropping them.
void Resample(const TPngImage& src, int w, int h, std::vector<std::uint32_t>& out);

// Draws premultiplied ARGB pixels (w x h) with their top-left at (x, y) onto the surface,
// limited to the clip rectangle.
void Blend(TBitmap& surface, const std::uint32_t* src, int w, int h, int x, int y, TRect clip);

// A label's painting once its backend has rendered the caption (premultiplied ARGB, w x h;
// null when there is nothing to draw): the box follows the text under AutoSize, is filled
// unless Transparent, and the text is aligned across the top of the box and cut to it.
void PaintLabel(TLabel& label, TBitmap& surface, const std::uint32_t* text, int w, int h);

}  // namespace platcommon
