// Windows' side of the Win32 backend tests: plain system calls, nothing of ours.
#include "tests/platform/win32/probe.h"

#include <windows.h>

namespace probe {
namespace {
// Gives the tests window state, pixels, messages and keys through signatures free of Windows
// types: handles travel as integers and H turns them back for each call. Keys have two routes:
// InjectKey goes through the system's input queue, while SetThreadKey changes only the calling
// thread's key table. The focus, menu and quit helpers also act on the calling thread, so they
// must run on the thread that owns the windows.
HWND H(std::uintptr_t w) { return reinterpret_cast<HWND>(w); }
}  // namespace

bool IsWindow(std::uintptr_t window) { return ::IsWindow(H(window)) != FALSE; }

bool HasCaption(std::uintptr_t window) {
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a plain
  // border alone would pass a test against zero.
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(H(window), GWL_STYLE));
  return (style & WS_CAPTION) == WS_CAPTION && (style & WS_THICKFRAME) != 0;
}

bool IsTopmost(std::uintptr_t window) {
  return (GetWindowLongPtrW(H(window), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

bool ClientRect(std::uintptr_t window, int& w, int& h) {
  RECT rc;
  if (!GetClientRect(H(window), &rc)) return false;
  // A client rectangle starts at 0,0, so right and bottom are the size.
  w = rc.right;
  h = rc.bottom;
  return true;
}

std::string WindowText(std::uintptr_t window) {
  wchar_t buf[256] = {};
  const int n = GetWindowTextW(H(window), buf, 256);
  std::string out;
  // Text past 255 characters is cut, and a UTF-16 unit outside ASCII becomes '?'.
  for (int i = 0; i < n; ++i) out.push_back(buf[i] < 128 ? static_cast<char>(buf[i]) : '?');
  return out;
}

std::intptr_t Send(std::uintptr_t window, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp) {
  // Returns only once the window procedure has handled the message, whereas Post just queues it.
  return SendMessageW(H(window), msg, wp, lp);
}

void Post(std::uintptr_t window, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp) {
  PostMessageW(H(window), msg, wp, lp);
}

void Invalidate(std::uintptr_t window) { InvalidateRect(H(window), nullptr, TRUE); }

std::vector<std::uint32_t> ReadClient(std::uintptr_t window, int w, int h) {
  // Pixels copied below have a zero top byte, so 0xFFFFFFFF left in the result means the copy
  // failed.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h, 0xFFFFFFFFu);
  HDC win = GetDC(H(window));
  HDC mem = CreateCompatibleDC(win);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height puts the top row first, so pixel x,y is at y * w + x.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  if (BitBlt(mem, 0, 0, w, h, win, 0, 0, SRCCOPY)) {
    // GDI may batch the copy; it must be finished before the bits are read directly.
    GdiFlush();
    const auto* px = static_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = px[i] & 0xFFFFFF;
  }
  // The bitmap has to leave the DC before it can be deleted.
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(H(window), win);
  return out;
}

void InjectKey(int vk, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = static_cast<WORD>(vk);
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC));
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof in);
}

std::uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

void Sleep(int ms) { ::Sleep(static_cast<DWORD>(ms)); }

void MonitorSize(std::uintptr_t window, int& w, int& h) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(H(window), MONITOR_DEFAULTTONEAREST), &mi);
  // Monitor edges are desktop coordinates: one spanning 1920 to 3840 is 1920 wide.
  w = mi.rcMonitor.right - mi.rcMonitor.left;
  h = mi.rcMonitor.bottom - mi.rcMonitor.top;
}

std::uintptr_t FocusWindow() { return reinterpret_cast<std::uintptr_t>(GetFocus()); }

std::uintptr_t ForegroundWindow() { return reinterpret_cast<std::uintptr_t>(GetForegroundWindow()); }

std::uint32_t WindowProcess(std::uintptr_t window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(H(window), &pid);
  return pid;
}

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

void SetThreadKey(int vk, bool down) {
  BYTE state[256];
  if (!GetKeyboardState(state) || vk <= 0 || vk > 255) return;
  // The high bit means down; the toggle bit is cleared either way.
  state[vk] = down ? 0x80 : 0;
  SetKeyboardState(state);
}

void Expose(std::uintptr_t window) {
  // Invalidating a hidden window brings no WM_PAINT, so one is posted by hand.
  if (IsWindowVisible(H(window)))
    InvalidateRect(H(window), nullptr, FALSE);
  else
    PostMessageW(H(window), WM_PAINT, 0, 0);
}

void PostQuit() { PostQuitMessage(0); }

namespace {
DWORD GuiFlags() {
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  // A failed query gives no flags, so InMenu and InMoveOrSize then answer false.
  return GetGUIThreadInfo(GetCurrentThreadId(), &gui) ? gui.flags : 0;
}
}  // namespace

bool InMenu() { return (GuiFlags() & (GUI_INMENUMODE | GUI_SYSTEMMENUMODE | GUI_POPUPMENUMODE)) != 0; }

bool InMoveOrSize() { return (GuiFlags() & GUI_INMOVESIZE) != 0; }

void EndMenu() { ::EndMenu(); }

}  // namespace probe
