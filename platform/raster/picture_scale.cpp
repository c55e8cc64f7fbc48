// Picture resampling and blending.
#include "platform/raster/picture_scale.h"

#include <algorithm>
#include <cmath>

namespace raster {
namespace {

// Box-filter weights from n source samples to m destination samples: destination d
// covers source [d * n / m, (d + 1) * n / m) and averages what it covers. Shrinking
// thus keeps thin lines as dimmer lines instead of dropping them.
struct Taps {
  std::vector<int> First, Count;
  std::vector<float> Weight;  // Count[d] weights per d, one after another
  std::vector<int> Offset;
};

// Each destination's weights are its overlaps with the source samples divided by step, so they add
// up to about 1. For n = 5, m = 2 the step is 2.5: destination 0 takes samples 0, 1, 2 with
// weights 0.4, 0.4, 0.2, and destination 1 takes samples 2, 3, 4 with 0.2, 0.4, 0.4. Needs n and m
// above zero.
Taps BoxTaps(int n, int m) {
  Taps t;
  t.First.resize(m);
  t.Count.resize(m);
  t.Offset.resize(m);
  const double step = static_cast<double>(n) / m;
  for (int d = 0; d < m; ++d) {
    const double a = d * step, b = (d + 1) * step;
    int first = static_cast<int>(a);
    // The end is exclusive, so a sample starting exactly at b is left out; the min keeps a b
    // rounded slightly past n from indexing beyond the source.
    int last = std::min(n - 1, static_cast<int>(std::ceil(b)) - 1);
    if (last < first) last = first;
    t.First[d] = first;
    t.Count[d] = last - first + 1;
    t.Offset[d] = static_cast<int>(t.Weight.size());
    for (int s = first; s <= last; ++s) {
      const double lo = std::max(a, static_cast<double>(s));
      const double hi = std::min(b, static_cast<double>(s + 1));
      t.Weight.push_back(static_cast<float>(std::max(0.0, hi - lo) / step));
    }
  }
  return t;
}

}  // namespace

std::uint32_t Premultiply(std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 255) return p;
  // Adding 127 rounds to nearest: c = 3 with a = 128 gives 384 / 255, about 1.5, and yields 2
  // rather than 1.
  const auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
}

// Takes straight alpha and leaves premultiplied pixels in out, the form Blend expects. src must
// not point into out, which is resized before src is read.
void Resample(const std::uint32_t* src, int sw, int sh, int w, int h,
              std::vector<std::uint32_t>& out) {
  const auto scanLine = [&](int y) { return src + static_cast<std::size_t>(y) * sw; };
  out.resize(static_cast<std::size_t>(w) * h);
  if (sw == w && sh == h) {
    for (int y = 0; y < h; ++y) {
      const std::uint32_t* row = scanLine(y);
      std::transform(row, row + w, out.begin() + std::ptrdiff_t(y) * w, Premultiply);
    }
    return;
  }
  const Taps tx = BoxTaps(sw, w), ty = BoxTaps(sh, h);
  // Horizontal pass into floats (channels a, r, g, b), then vertical.
  std::vector<float> mid(static_cast<std::size_t>(w) * sh * 4);
  for (int y = 0; y < sh; ++y) {
    const std::uint32_t* row = scanLine(y);
    float* m = mid.data() + static_cast<std::size_t>(y) * w * 4;
    for (int d = 0; d < w; ++d) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < tx.Count[d]; ++k) {
        // Weighting premultiplied colour keeps the hidden colour of transparent pixels out of the
        // average: opaque red and fully transparent green in equal parts give 0x80800000, with no
        // green.
        const std::uint32_t p = Premultiply(row[tx.First[d] + k]);
        const float wt = tx.Weight[tx.Offset[d] + k];
        acc[0] += wt * float(p >> 24);
        acc[1] += wt * float((p >> 16) & 0xFF);
        acc[2] += wt * float((p >> 8) & 0xFF);
        acc[3] += wt * float(p & 0xFF);
      }
      std::copy(acc, acc + 4, m + d * 4);
    }
  }
  const auto channel = [](float v) {
    // Rounding happens only here, after both passes; the clamp keeps a float sum that drifts past
    // 255 from spilling into the neighbouring channel.
    return static_cast<std::uint32_t>(std::clamp(static_cast<int>(std::nearbyint(v)), 0, 255));
  };
  for (int d = 0; d < h; ++d) {
    std::uint32_t* o = out.data() + static_cast<std::size_t>(d) * w;
    for (int x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < ty.Count[d]; ++k) {
        const float* m = mid.data() + (static_cast<std::size_t>(ty.First[d] + k) * w + x) * 4;
        const float wt = ty.Weight[ty.Offset[d] + k];
        for (int c = 0; c < 4; ++c) acc[c] += wt * m[c];
      }
      o[x] = (channel(acc[0]) << 24) | (channel(acc[1]) << 16) | (channel(acc[2]) << 8) |
             channel(acc[3]);
    }
  }
}

// Draws the premultiplied w by h picture with its top left corner at (x, y), limited to the
// overlap of clip, surface and picture.
void Blend(TBitmap& surface, const std::uint32_t* src, int w, int h, int x, int y, TRect clip) {
  clip.Left = std::max({clip.Left, 0, x});
  clip.Top = std::max({clip.Top, 0, y});
  clip.Right = std::min({clip.Right, surface.Width(), x + w});
  clip.Bottom = std::min({clip.Bottom, surface.Height(), y + h});
  if (clip.Left >= clip.Right || clip.Top >= clip.Bottom) return;
  for (int row = clip.Top; row < clip.Bottom; ++row) {
    std::uint32_t* dst = surface.ScanLine(row);
    // Offset so that s is indexed by surface column: row = y, col = x reads src[0].
    const std::uint32_t* s = src + static_cast<std::size_t>(row - y) * w - x;
    for (int col = clip.Left; col < clip.Right; ++col) {
      const std::uint32_t p = s[col];
      const std::uint32_t a = p >> 24;
      if (a == 255) {
        dst[col] = p & 0xFFFFFF;
      } else if (a != 0) {
        const std::uint32_t q = dst[col], keep = 255 - a;
        const auto mix = [&](int shift) {
          // The source colour already carries its alpha, so only the surface is scaled. 0x80800000
          // over white has keep = 127: red becomes 128 + 127 = 255, green and blue 127. The cap
          // matters when a colour exceeds its alpha.
          const std::uint32_t v = ((p >> shift) & 0xFF) + (((q >> shift) & 0xFF) * keep + 127) / 255;
          return std::min<std::uint32_t>(v, 255) << shift;
        };
        dst[col] = mix(16) | mix(8) | mix(0);
      }
    }
  }
}
}  // namespace raster
