// STUB: replaced by the window output.
#include "platform/windc.h"
HDC GetDC(HWND) { return 0; }
int ReleaseDC(HWND, HDC) { return 1; }
bool BitBlt(HDC, int, int, int, int, const TBitmap&, int, int, std::uint32_t) { return false; }
