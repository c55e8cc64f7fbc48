#pragma once
// The Win32 backend in two halves. The files named win_*.cpp include <windows.h> and make
// every system call; the others implement the platform headers on top of the calls below.
// The two cannot share a translation unit: the platform headers declare their own HWND,
// WAVEHDR, GetDC, waveOutOpen and the message constants, which <windows.h> declares too
// (partly as macros). So this header uses standard types only, and handles travel as
// integers: a window is the value of its HWND, a device context the value of its HDC.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace w32 {

// ---- process ------------------------------------------------------------------------------

// Registers the window class and starts COM for the picture decoder. False when no
// window can be made (no desktop to show it on), with the reason in error.
bool StartUp(std::string& error);

// The running executable's full path in UTF-8.
std::string ModulePath();

// UTF-8 to UTF-16 and back (invalid sequences become U+FFFD).
std::wstring Widen(std::string_view utf8);

// ---- windows ------------------------------------------------------------------------------

// What a window reports to the form that owns it. Calls arrive on the main thread, from
// inside the message dispatch.
class WindowEvents {
 public:
  // WM_ERASEBKGND: true when the form erased (or will cover) the background itself.
  virtual bool EraseBackground() = 0;
  // WM_PAINT, between BeginPaint and EndPaint.
  virtual void Paint() = 0;
  // WM_SIZE with the new client size (not sent for minimising).
  virtual void Resized(int w, int h) = 0;
  // WM_CLOSE: the close box, Alt+F4 or the system menu.
  virtual void CloseRequested() = 0;
  // WM_KEYDOWN / WM_SYSKEYDOWN: the virtual-key code, the modifiers (1 Shift, 2 Alt,
  // 4 Ctrl), and whether the key was down already (an auto-repeat).
  virtual void KeyDown(std::uint16_t vk, std::uint32_t shift, bool repeat) = 0;
  // WM_LBUTTONDOWN at a client position.
  virtual void Click(int x, int y) = 0;

 protected:
  ~WindowEvents() = default;
};

// A hidden top-level window with a caption bar and sizeable border, 640 x 480; 0 when the
// system refused. The window keeps the events pointer until DestroyWindow.
std::uintptr_t MakeWindow(WindowEvents* events);
void DestroyWindow(std::uintptr_t window);

// Client size in pixels; false for a window that no longer exists. While the window is
// minimised, the size it has when restored.
bool ClientSize(std::uintptr_t window, int& w, int& h);
// Resizes the window so its client area is w x h, keeping its position.
void SetClientSize(std::uintptr_t window, int w, int h);
// Places the window centred on the work area of its monitor.
void Centre(std::uintptr_t window);
void SetCaption(std::uintptr_t window, std::string_view utf8);
// Sizeable caption window, or a popup with no border at all.
void SetBorderless(std::uintptr_t window, bool borderless);
void SetTopmost(std::uintptr_t window, bool topmost);
// The window's large icon from RGBA bytes, w x h (the class icon stays for the small one).
void SetIcon(std::uintptr_t window, const std::uint32_t* rgba, int w, int h);
// Borderless fullscreen over the window's monitor, the pointer hidden over it; off gives
// back the frame, size, place and maximised state it had before.
void SetFullScreen(std::uintptr_t window, bool on);
bool IsFullScreen(std::uintptr_t window);
void Show(std::uintptr_t window);
void Hide(std::uintptr_t window);
bool IsVisible(std::uintptr_t window);
// Asks for WM_ERASEBKGND and WM_PAINT once the queue is empty.
void Invalidate(std::uintptr_t window);

// ---- message loop -------------------------------------------------------------------------

// Dispatches one message of this thread, waiting for one when wait is true. False when
// there was none. WM_QUIT sets quit.
bool PumpOne(bool wait, bool& quit);
// Posts WM_QUIT to this thread.
void PostQuit();

// A thread timer through WM_TIMER: every ms milliseconds, fire(token) from inside the
// message dispatch. Returns the timer's id (0: none could be made).
std::uintptr_t StartTimer(std::uint32_t ms, void (*fire)(std::uintptr_t id));
void StopTimer(std::uintptr_t id);

// ---- window output ------------------------------------------------------------------------

// A device context for the client area of the window (0 when there is none).
std::uintptr_t GetWindowDC(std::uintptr_t window);
bool ReleaseWindowDC(std::uintptr_t window, std::uintptr_t dc);
// Copies w x h pixels from (sx, sy) of a 32-bit top-down picture (srcW x srcH words,
// 0x00RRGGBB) to (x, y) of the device context, through GDI. Clipped to the picture.
bool CopyPixels(std::uintptr_t dc, int x, int y, int w, int h, const std::uint32_t* pixels,
                int srcW, int srcH, int sx, int sy);

// A 32-bit top-down DIB section of w x h (0x00RRGGBB words, rows without padding): its
// handle, and its pixels in bits; 0 when none could be made.
std::uintptr_t MakeDib(int w, int h, std::uint32_t*& bits);
void FreeDib(std::uintptr_t dib);
// BitBlt of w x h pixels from (sx, sy) of the DIB section to (x, y) of the context.
bool CopyDib(std::uintptr_t dc, int x, int y, int w, int h, std::uintptr_t dib, int sx, int sy);
// The window a context from GetWindowDC draws on (0: none).
std::uintptr_t WindowOfDC(std::uintptr_t dc);
// The events a window of ours reports to (null for any other window).
WindowEvents* EventsOf(std::uintptr_t window);
// Refresh rate of the display the window is on, in Hz (0 when the system does not say).
int DisplayHz(std::uintptr_t window);
// The pixel the window shows at (x, y) of its client area, 0x00RRGGBB (0 outside it).
std::uint32_t WindowPixel(std::uintptr_t window, int x, int y);

// ---- keyboard -----------------------------------------------------------------------------

// True while the key is down (the top bit of GetAsyncKeyState).
bool AsyncKeyDown(int vk);
// The window with the keyboard focus on this thread, as an integer (0: none).
std::uintptr_t FocusWindow();

// ---- kernel -------------------------------------------------------------------------------

std::int64_t PerformanceCounter();
std::int64_t PerformanceFrequency();
void SleepMs(std::uint32_t ms);

// Storage that holds one CRITICAL_SECTION (checked where <windows.h> is seen).
constexpr std::size_t CriticalSectionBytes = 64;
void InitLock(void* storage);
void EnterLock(void* storage);
void LeaveLock(void* storage);
void DeleteLock(void* storage);

// The bytes of the named RCDATA resource of the executable, valid for the life of the
// process; false when there is none.
bool FindRcData(std::string_view name, const unsigned char*& data, std::size_t& size);

// ---- pictures and text --------------------------------------------------------------------

// Decodes a PNG in memory into straight-alpha 0xAARRGGBB words through the Windows
// Imaging Component. False, with pixels cleared, when it does not decode.
bool DecodePng(const unsigned char* data, std::size_t size, int& w, int& h,
               std::vector<std::uint32_t>& pixels);

// Renders one line of text with GDI in the named face (the system's font mapper picks the
// nearest installed face when it is missing), at the pixel height of the given points at
// 96 dpi. Returns the coverage of each pixel (0..255) in mask, w x h, and the name of the
// face GDI chose. False when no text or no font.
bool RenderText(std::string_view utf8, std::string_view face, int points, bool bold,
                bool italic, int& w, int& h, std::vector<std::uint8_t>& mask,
                std::string& chosenFace);

// ---- wave-out -----------------------------------------------------------------------------

// Layout checks: the platform's WAVEHDR and WAVEFORMATEX are the system's, byte for byte,
// so headers pass straight through. Both halves assert these against their own types.
constexpr std::size_t WaveHeaderBytes = 48;
constexpr std::size_t WaveFormatBytes = 18;

// The device's client callback: device, message, instance, first and second parameter
// (the platform's TWaveOutProc, whose HWAVEOUT is an integer).
using WaveProc = void (*)(std::uintptr_t, std::uint32_t, std::uintptr_t, std::uintptr_t,
                          std::uintptr_t);

// The wave-out service of the platform header over winmm (see platform/waveout.h for what
// each promises). winmm's own callback may call almost nothing of the system, least of all
// other wave functions, so it only queues each finished header for a delivery thread of
// ours, which calls the client in the device's order; the client may then write again.
// Results are winmm's codes.
std::uint32_t WaveOpen(std::uintptr_t& device, const void* format, WaveProc callback,
                       std::uintptr_t instance);
std::uint32_t WavePrepare(std::uintptr_t device, void* header);
std::uint32_t WaveUnprepare(std::uintptr_t device, void* header);
std::uint32_t WaveWrite(std::uintptr_t device, void* header);
std::uint32_t WaveReset(std::uintptr_t device);
std::uint32_t WaveClose(std::uintptr_t device);
// Devices open, and buffers one has written that have not yet come back (-1: no device).
int WaveDevicesOpen();
int WaveBuffersOut(std::uintptr_t device);

}  // namespace w32
