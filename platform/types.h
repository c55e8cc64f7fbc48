#pragma once
// Basic value types shared by every platform service.
#include <cstdint>

// A colour laid out 0x00BBGGRR: red in the lowest byte, blue in the third.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

// A window handle; 0 means no window.
using HWND = std::uintptr_t;

// A rectangle with exclusive right and bottom edges.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

class TObject {
 public:
  virtual ~TObject() = default;
};
