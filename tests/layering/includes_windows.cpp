// Must not compile: game code cannot reach the Win32 headers. mingw keeps <windows.h> on
// its default path, so what stops it is that the system's declarations collide with the
// platform's own (HWND, the message and wave-out constants).
#include <windows.h>

#include "app/Unit1.h"
int main() { return 0; }
