#pragma once
// Basic value types shared by every platform service.
#include <cstdint>

#include "platform/rect.h"

// A colour laid out 0x00BBGGRR: red in the lowest byte, blue in the third.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

// A window handle; 0 means no window.
using HWND = std::uintptr_t;

class TObject {
 public:
  virtual ~TObject() = default;
};
