#pragma once
// Output of a finished picture to a window's client area.
#include <cstdint>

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
// source copy, and shows them. Parts outside the client area are clipped. When src draws
// into the window's own memory (SizeBitmapForWindow), nothing is copied: the pixels are
// only shown. When the window's content was lost since the last copy (the window was
// exposed), the whole client area is shown from the window's memory, which holds the
// last picture. It never waits: the frame loop waits before the frame (WaitForNextFrame,
// platform/frame_wait.h).
// False when the copy failed (no context, no window surface).
bool BitBlt(HDC dc, int x, int y, int w, int h, const TBitmap& src, int sx, int sy,
            std::uint32_t rop);

// Copies the rectangles of src (at most MaxBlitRects; any more are taken as their
// bounding box) to the same places of the window behind dc, as a BitBlt of each would,
// and shows them together in one update. With no rectangles nothing is copied, but it
// still ends the frame for WaitForNextFrame's measure. False as BitBlt.
constexpr int MaxBlitRects = 32;
bool BitBltRects(HDC dc, const TBitmap& src, const TRect* rects, int count);

// Sizes bmp to w x h for copying to the window's client area. When the window has
// presentable memory of that size in the bitmap's layout (0x00RRGGBB words, rows without
// padding, usable without locking), bmp borrows it and draws straight into what the
// window shows; the window takes it back, leaving bmp empty (0 x 0) to be sized again,
// when its size changes and when it is destroyed. At most one bitmap borrows a window's
// memory. Otherwise bmp gets storage of its own (TBitmap::SetSize). False when no storage
// could be had; bmp is then empty, and the same size is not tried again until another
// has been asked for. A backend without such memory just calls TBitmap::SetSize.
bool SizeBitmapForWindow(TBitmap& bmp, HWND window, int w, int h);

namespace platform_testing {
// Test seam: while on, no window lends its memory, as with a display whose format the
// bitmaps do not share; SizeBitmapForWindow then gives storage of the bitmap's own.
void RefuseWindowMemory(bool on);
// Test seam: the pixel (0x00RRGGBB) that the window's memory holds at (x, y) of its client
// area, which is what the window shows once it has been copied or shown there; 0 outside
// it or when the window has no memory yet.
std::uint32_t ShownPixel(HWND window, int x, int y);
}  // namespace platform_testing
