#pragma once
// PNG pictures: a decoded picture, and a form's window icon from one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms.h"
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
