#pragma once
// The rectangle of every platform service, the driver's too: plain, so that it includes
// nothing and names nothing a system header might take.

// A rectangle with exclusive right and bottom edges.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};
