#pragma once
// Output of a finished picture to a window's client area.
#include "platform/graphics.h"
#include "platform/types.h"

// A drawing context for a window's client area; 0 when the window has none.
using HDC = std::uintptr_t;
constexpr std::uint32_t SRCCOPY = 0x00CC0020;

// Gets a context for the client area of the window; release it with ReleaseDC.
HDC GetDC(HWND window);
// Releases a context from GetDC; returns 1 when it was released.
int ReleaseDC(HWND window, HDC dc);
// Copies w x h pixels of src from (sx, sy) to (x, y) of the window behind dc, as a plain
// source copy, and shows them. Parts outside the client area are clipped. False when
// the copy failed (no context, no window surface).
bool BitBlt(HDC dc, int x, int y, int w, int h, const TBitmap& src, int sx, int sy,
            std::uint32_t rop);
