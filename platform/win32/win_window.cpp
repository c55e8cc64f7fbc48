// Windows, the message pump, thread timers, window output and the keyboard through
// user32 and gdi32.
#include <windows.h>
#include <mmsystem.h>
#include <objbase.h>

#include <cwchar>
#include <memory>

#include "platform/win32/win_api.h"

namespace {

constexpr wchar_t ClassName[] = L"KalvernWindow";
constexpr DWORD CaptionStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD BorderlessStyle = WS_POPUP;

// What a window of ours carries besides its events: the last client size it had while
// not minimised, which is what it reports while minimised.
struct WindowState {
  w32::WindowEvents* events = nullptr;
  int clientW = 0, clientH = 0;
  // While fullscreen, the style and placement to go back to.
  bool fullScreen = false;
  LONG_PTR savedStyle = 0;
  WINDOWPLACEMENT savedPlacement{};
};

HWND H(std::uintptr_t w) { return reinterpret_cast<HWND>(w); }

WindowState* State(HWND hwnd) {
  return reinterpret_cast<WindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

std::uint32_t Modifiers() {
  std::uint32_t s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= 1;
  if (GetKeyState(VK_MENU) < 0) s |= 2;
  if (GetKeyState(VK_CONTROL) < 0) s |= 4;
  return s;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  WindowState* st = State(hwnd);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    std::unique_ptr<WindowState> owned(st);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  w32::WindowEvents* ev = st ? st->events : nullptr;
  if (!ev) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_ERASEBKGND:
      // The picture always comes from the form: GDI never erases under it.
      ev->EraseBackground();
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      ev->Paint();
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE:
      if (wp == SIZE_MINIMIZED) return 0;
      st->clientW = LOWORD(lp);
      st->clientH = HIWORD(lp);
      ev->Resized(st->clientW, st->clientH);
      return 0;
    case WM_CLOSE:
      ev->CloseRequested();
      return 0;
    case WM_KEYDOWN:
      ev->KeyDown(static_cast<std::uint16_t>(wp), Modifiers(), (lp & (1 << 30)) != 0);
      return 0;
    case WM_SYSKEYDOWN:
      ev->KeyDown(static_cast<std::uint16_t>(wp), Modifiers(), (lp & (1 << 30)) != 0);
      // Alt+Enter is ours (the default handling only beeps); Alt+F4 and the system menu
      // keys still need the default handling.
      if (wp == VK_RETURN) return 0;
      break;
    case WM_SETCURSOR:
      if (st->fullScreen && LOWORD(lp) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
      ev->Click(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      return 0;
    case WM_DPICHANGED:
      // Sizes are physical pixels: the window keeps its size on a monitor of another scale.
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HICON AppIcon(int size) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size,
                                       size, LR_DEFAULTCOLOR));
}

}  // namespace

namespace w32 {

bool StartUp(std::string& error) {
  static bool started = false;
  if (started) return true;
  // The picture decoder is a COM object; this thread is the only one that uses it.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Sleep(1) in the frame loop and the pacing's sleeps mean a millisecond, not the
  // system's default tick of about 16 ms. Held for the life of the process.
  timeBeginPeriod(1);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = AppIcon(GetSystemMetrics(SM_CXICON));
  wc.hIconSm = AppIcon(GetSystemMetrics(SM_CXSMICON));
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = nullptr;  // the forms paint every pixel themselves
  wc.lpszClassName = ClassName;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    error = "the window class could not be registered";
    return false;
  }
  // A desktop without a display (a service session, wine without X) has no window
  // station to draw on: a window cannot be made there.
  HWND probe = CreateWindowExW(0, ClassName, L"", CaptionStyle, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  if (!probe) {
    error = "no desktop to open a window on";
    return false;
  }
  ::DestroyWindow(probe);
  started = true;
  return true;
}

std::uintptr_t MakeWindow(WindowEvents* events) {
  auto st = std::make_unique<WindowState>();
  st->events = events;
  HWND hwnd = CreateWindowExW(0, ClassName, L"", CaptionStyle, CW_USEDEFAULT, CW_USEDEFAULT, 640,
                              480, nullptr, nullptr, GetModuleHandleW(nullptr), st.get());
  if (!hwnd) return 0;
  WindowState* s = st.release();  // the window owns it now and frees it at WM_NCDESTROY
  RECT rc;
  GetClientRect(hwnd, &rc);
  s->clientW = rc.right;
  s->clientH = rc.bottom;
  return reinterpret_cast<std::uintptr_t>(hwnd);
}

void DestroyWindow(std::uintptr_t window) {
  if (HWND h = H(window); IsWindow(h)) {
    // The form is going away: nothing may reach it from the destruction's messages.
    if (WindowState* st = State(h)) st->events = nullptr;
    ::DestroyWindow(h);
  }
}

bool ClientSize(std::uintptr_t window, int& w, int& h) {
  HWND hwnd = H(window);
  WindowState* st = IsWindow(hwnd) ? State(hwnd) : nullptr;
  if (!st) return false;
  if (!IsIconic(hwnd)) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    st->clientW = rc.right;
    st->clientH = rc.bottom;
  }
  w = st->clientW;
  h = st->clientH;
  return true;
}

void SetClientSize(std::uintptr_t window, int w, int h) {
  HWND hwnd = H(window);
  if (!IsWindow(hwnd)) return;
  RECT rc{0, 0, w, h};
  AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  SetWindowPos(hwnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Centre(std::uintptr_t window) {
  HWND hwnd = H(window);
  if (!IsWindow(hwnd)) return;
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &mi);
  RECT wr;
  GetWindowRect(hwnd, &wr);
  const int ww = wr.right - wr.left, wh = wr.bottom - wr.top;
  const RECT& a = mi.rcWork;
  SetWindowPos(hwnd, nullptr, a.left + (a.right - a.left - ww) / 2, a.top + (a.bottom - a.top - wh) / 2,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetCaption(std::uintptr_t window, std::string_view utf8) {
  SetWindowTextW(H(window), Widen(utf8).c_str());
}

void SetBorderless(std::uintptr_t window, bool borderless) {
  HWND hwnd = H(window);
  if (!IsWindow(hwnd)) return;
  // The client size stays what it was: the frame around it changes instead.
  int w = 0, h = 0;
  ClientSize(window, w, h);
  auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  style &= ~(CaptionStyle | BorderlessStyle);
  style |= borderless ? BorderlessStyle : CaptionStyle;
  SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SetClientSize(window, w, h);
}

void SetTopmost(std::uintptr_t window, bool topmost) {
  SetWindowPos(H(window), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void SetIcon(std::uintptr_t window, const std::uint32_t* rgba, int w, int h) {
  HWND hwnd = H(window);
  if (!IsWindow(hwnd)) return;
  BITMAPV5HEADER bi{};
  bi.bV5Size = sizeof bi;
  bi.bV5Width = w;
  bi.bV5Height = -h;
  bi.bV5Planes = 1;
  bi.bV5BitCount = 32;
  bi.bV5Compression = BI_BITFIELDS;
  bi.bV5RedMask = 0x00FF0000;
  bi.bV5GreenMask = 0x0000FF00;
  bi.bV5BlueMask = 0x000000FF;
  bi.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits,
                                   nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  if (!color) return;
  auto* out = static_cast<std::uint32_t*>(bits);
  const auto* in = reinterpret_cast<const unsigned char*>(rgba);
  for (int i = 0; i < w * h; ++i, in += 4)
    out[i] = (std::uint32_t{in[3]} << 24) | (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
  HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmColor = color;
  ii.hbmMask = mask;
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(color);
  DeleteObject(mask);
  if (!icon) return;
  // WM_SETICON hands back the icon set before (never the class's): ours to free.
  if (auto old = reinterpret_cast<HICON>(
          SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon))))
    DestroyIcon(old);
}

void SetFullScreen(std::uintptr_t window, bool on) {
  HWND hwnd = H(window);
  WindowState* st = IsWindow(hwnd) ? State(hwnd) : nullptr;
  if (!st || st->fullScreen == on) return;
  if (on) {
    st->savedStyle = GetWindowLongPtrW(hwnd, GWL_STYLE);
    st->savedPlacement.length = sizeof(WINDOWPLACEMENT);
    GetWindowPlacement(hwnd, &st->savedPlacement);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi);
    st->fullScreen = true;
    SetWindowLongPtrW(hwnd, GWL_STYLE,
                      (st->savedStyle & ~static_cast<LONG_PTR>(CaptionStyle | WS_MAXIMIZE)) | BorderlessStyle);
    const RECT& m = mi.rcMonitor;
    SetWindowPos(hwnd, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  } else {
    st->fullScreen = false;
    SetWindowLongPtrW(hwnd, GWL_STYLE, st->savedStyle);
    SetWindowPlacement(hwnd, &st->savedPlacement);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  // The pointer follows at once, not at its next move.
  POINT pt;
  GetCursorPos(&pt);
  SetCursorPos(pt.x, pt.y);
}

bool IsFullScreen(std::uintptr_t window) {
  HWND hwnd = H(window);
  WindowState* st = IsWindow(hwnd) ? State(hwnd) : nullptr;
  return st && st->fullScreen;
}

void Show(std::uintptr_t window) {
  HWND hwnd = H(window);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
  UpdateWindow(hwnd);
}

void Hide(std::uintptr_t window) { ShowWindow(H(window), SW_HIDE); }

bool IsVisible(std::uintptr_t window) { return IsWindowVisible(H(window)) != FALSE; }

void Invalidate(std::uintptr_t window) { InvalidateRect(H(window), nullptr, TRUE); }

bool PumpOne(bool wait, bool& quit) {
  MSG msg;
  if (wait) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      quit = true;
      return true;
    }
  } else if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    return false;
  }
  if (msg.message == WM_QUIT) {
    quit = true;
    return true;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void PostQuit() { PostQuitMessage(0); }

namespace {
void (*g_timerFire)(std::uintptr_t) = nullptr;
void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  if (g_timerFire) g_timerFire(id);
}
}  // namespace

std::uintptr_t StartTimer(std::uint32_t ms, void (*fire)(std::uintptr_t id)) {
  g_timerFire = fire;
  return SetTimer(nullptr, 0, ms, TimerProc);
}

void StopTimer(std::uintptr_t id) {
  if (id != 0) KillTimer(nullptr, id);
}

std::uintptr_t GetWindowDC(std::uintptr_t window) {
  HWND hwnd = H(window);
  if (!IsWindow(hwnd)) return 0;
  return reinterpret_cast<std::uintptr_t>(::GetDC(hwnd));
}

bool ReleaseWindowDC(std::uintptr_t window, std::uintptr_t dc) {
  return dc != 0 && ::ReleaseDC(H(window), reinterpret_cast<HDC>(dc)) == 1;
}

bool CopyPixels(std::uintptr_t dc, int x, int y, int w, int h, const std::uint32_t* pixels,
                int srcW, int srcH, int sx, int sy) {
  if (dc == 0 || pixels == nullptr) return false;
  if (sx < 0) { x -= sx; w += sx; sx = 0; }
  if (sy < 0) { y -= sy; h += sy; sy = 0; }
  if (w > srcW - sx) w = srcW - sx;
  if (h > srcH - sy) h = srcH - sy;
  if (w <= 0 || h <= 0) return true;  // nothing to copy is not a failure
  // The picture is a top-down 32-bit DIB as it stands. The first row is chosen by the
  // pointer rather than by a source row: wine picks the wrong rows of a top-down DIB for
  // a non-zero source row.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = srcW;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  const std::uint32_t* first = pixels + static_cast<std::size_t>(sy) * srcW;
  return StretchDIBits(reinterpret_cast<HDC>(dc), x, y, w, h, sx, 0, w, h, first, &bi,
                       DIB_RGB_COLORS, SRCCOPY) != 0;
}

std::uintptr_t MakeDib(int w, int h, std::uint32_t*& bits) {
  bits = nullptr;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top-down: row 0 first, as the bitmaps keep theirs
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* p = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  if (!dib || !p) {
    if (dib) DeleteObject(dib);
    return 0;
  }
  bits = static_cast<std::uint32_t*>(p);
  return reinterpret_cast<std::uintptr_t>(dib);
}

void FreeDib(std::uintptr_t dib) {
  if (dib != 0) DeleteObject(reinterpret_cast<HBITMAP>(dib));
}

bool CopyDib(std::uintptr_t dc, int x, int y, int w, int h, std::uintptr_t dib, int sx, int sy) {
  if (dc == 0 || dib == 0) return false;
  HDC mem = CreateCompatibleDC(reinterpret_cast<HDC>(dc));
  if (!mem) return false;
  HGDIOBJ old = SelectObject(mem, reinterpret_cast<HBITMAP>(dib));
  // The drawing went into the section's memory behind GDI's back.
  GdiFlush();
  const BOOL ok = ::BitBlt(reinterpret_cast<HDC>(dc), x, y, w, h, mem, sx, sy, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  return ok != FALSE;
}

std::uintptr_t WindowOfDC(std::uintptr_t dc) {
  return dc == 0 ? 0 : reinterpret_cast<std::uintptr_t>(WindowFromDC(reinterpret_cast<HDC>(dc)));
}

WindowEvents* EventsOf(std::uintptr_t window) {
  HWND hwnd = H(window);
  if (window == 0 || !IsWindow(hwnd)) return nullptr;
  // Only windows of our class carry our state.
  wchar_t name[64] = {};
  if (!GetClassNameW(hwnd, name, 64) || wcscmp(name, ClassName) != 0) return nullptr;
  WindowState* st = State(hwnd);
  return st ? st->events : nullptr;
}

int DisplayHz(std::uintptr_t window) {
  MONITORINFOEXW mi{};
  mi.cbSize = sizeof mi;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (!GetMonitorInfoW(MonitorFromWindow(H(window), MONITOR_DEFAULTTOPRIMARY), &mi) ||
      !EnumDisplaySettingsW(mi.szDevice, ENUM_CURRENT_SETTINGS, &mode))
    return 0;
  // 0 and 1 mean the hardware's default rate.
  return mode.dmDisplayFrequency > 1 ? static_cast<int>(mode.dmDisplayFrequency) : 0;
}

std::uint32_t WindowPixel(std::uintptr_t window, int x, int y) {
  HWND hwnd = H(window);
  RECT rc;
  if (!IsWindow(hwnd) || !GetClientRect(hwnd, &rc) || x < 0 || y < 0 || x >= rc.right || y >= rc.bottom)
    return 0;
  HDC dc = ::GetDC(hwnd);
  const COLORREF c = GetPixel(dc, x, y);
  ::ReleaseDC(hwnd, dc);
  if (c == CLR_INVALID) return 0;
  return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
         GetBValue(c);
}

bool AsyncKeyDown(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

std::uintptr_t FocusWindow() { return reinterpret_cast<std::uintptr_t>(GetFocus()); }

}  // namespace w32
