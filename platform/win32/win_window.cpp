// Windows, the event pump, window output and the keyboard through user32 and gdi32.
//
// Windows runs loops of its own while the window menu is open and while a window is moved
// or sized, and the pump's DispatchMessage does not return until they end. A window timer
// runs meanwhile, whose messages those loops dispatch: each asks the toolkit for one idle
// pass, so frames go on. The keyboard belongs to such a loop: no key reads as down while
// it runs, and a key still down when it ends (the Esc that closed the menu) reads as up
// until it has been let go of or pressed anew.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/win32/win_api.h"

namespace {

constexpr wchar_t ClassName[] = L"KalvernWindow";
constexpr DWORD CaptionStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD BorderlessStyle = WS_POPUP;
// Posted to a window whose client size changed, so that Resized arrives from the pump
// rather than from inside the call that changed the size.
constexpr UINT WmResized = WM_APP + 1;
// Windows paints no hidden window; Invalidate posts this one's paint itself.
constexpr UINT WmPaintHidden = WM_APP + 2;
constexpr UINT_PTR ModalTimerId = 1;

// What a window of ours carries besides its events.
struct WindowState {
  drv::WindowEvents* events = nullptr;
  // The last client size while not minimised (what a minimised window reports), and the
  // last one reported through Resized.
  int clientW = 0, clientH = 0;
  int reportedW = 0, reportedH = 0;
  bool resizePosted = false, paintPosted = false;
  // While fullscreen, the style and placement to go back to.
  bool fullScreen = false;
  LONG_PTR savedStyle = 0;
  WINDOWPLACEMENT savedPlacement{};
  // The window's memory: a top-down 32-bit DIB section of the client size, selected into
  // a memory context of its own for BitBlt. It holds what the window shows: a picture from
  // elsewhere is copied in before it is shown, so the window can be lent it, and read back
  // hidden or not.
  HBITMAP dib = nullptr;
  HDC dibDC = nullptr;
  HGDIOBJ dibDCDefault = nullptr;
  std::uint32_t* bits = nullptr;
  int dibW = 0, dibH = 0;
  // The display's rate, asked again when the window is on another monitor.
  HMONITOR rateMonitor = nullptr;
  int rateHz = 0;

  WindowState() = default;
  WindowState(const WindowState&) = delete;
  WindowState& operator=(const WindowState&) = delete;
  ~WindowState() { FreeDib(); }

  void FreeDib() {
    if (dibDC) {
      SelectObject(dibDC, dibDCDefault);
      DeleteDC(dibDC);
    }
    if (dib) DeleteObject(dib);
    dib = nullptr;
    dibDC = nullptr;
    bits = nullptr;
    dibW = dibH = 0;
  }
  // The form stops using the memory, then it goes.
  void RevokePixels() {
    if (!dib) return;
    if (events) events->PixelsRevoked();
    FreeDib();
  }
  // Memory of w x h, made anew unless it is so already; false when none can be had.
  bool EnsureDib(int w, int h);
};

BITMAPINFO TopDown32(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top-down: row 0 first, as the pictures keep theirs
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

bool WindowState::EnsureDib(int w, int h) {
  if (dib && dibW == w && dibH == h) return true;
  RevokePixels();
  if (w <= 0 || h <= 0) return false;
  const BITMAPINFO bi = TopDown32(w, h);
  void* p = nullptr;
  dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  dibDC = dib && p ? CreateCompatibleDC(nullptr) : nullptr;
  if (!dibDC) {
    FreeDib();
    return false;
  }
  dibDCDefault = SelectObject(dibDC, dib);
  bits = static_cast<std::uint32_t*>(p);
  dibW = w;
  dibH = h;
  return true;
}

drv::SystemEvents* g_system = nullptr;
// Modal loops of the system running now, and the keys still down when the last ended.
int g_modalLoops = 0;
std::array<bool, 256> g_heldOver{};
// Every focus message a window of ours got, a dying one's too: the moves GetFocus follows.
std::uint64_t g_focusMoves = 0;

HWND H(drv::Window w) { return reinterpret_cast<HWND>(w); }

WindowState* State(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  return reinterpret_cast<WindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Shift and Ctrl as the thread's key state has them at the key's message; Alt as the
// message itself says: a system key with the context code set, or a plain one with Ctrl
// (Ctrl+Alt, the keyboards' AltGr). The key state's Alt can be ahead of or behind the
// message under wine, whose keyboard state the programs share.
std::uint32_t Modifiers(bool systemKey, LPARAM lp) {
  std::uint32_t s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= 1;
  if (GetKeyState(VK_CONTROL) < 0) s |= 4;
  const bool alt = systemKey ? (lp & (1 << 29)) != 0 : (s & 4) && GetKeyState(VK_MENU) < 0;
  if (alt) s |= 2;
  return s;
}

void EnterModalLoop(HWND hwnd) {
  if (g_modalLoops++ == 0) SetTimer(hwnd, ModalTimerId, USER_TIMER_MINIMUM, nullptr);
}

void LeaveModalLoop(HWND hwnd) {
  if (g_modalLoops == 0 || --g_modalLoops != 0) return;
  KillTimer(hwnd, ModalTimerId);
  for (int vk = 1; vk < 255; ++vk) g_heldOver[vk] = (GetAsyncKeyState(vk) & 0x8000) != 0;
}

void SizeChanged(HWND hwnd, WindowState& st, int w, int h) {
  st.clientW = w;
  st.clientH = h;
  if (st.dib && (w != st.dibW || h != st.dibH)) st.RevokePixels();
  if (!st.resizePosted && (w != st.reportedW || h != st.reportedH))
    st.resizePosted = PostMessageW(hwnd, WmResized, 0, 0) != FALSE;
}

void KeyMessage(WindowState& st, bool systemKey, WPARAM wp, LPARAM lp) {
  const bool repeat = (lp & (1 << 30)) != 0;
  if (!repeat && wp < g_heldOver.size()) g_heldOver[wp] = false;
  st.events->KeyDown(static_cast<int>(wp), Modifiers(systemKey, lp), repeat);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (msg == WM_GETMINMAXINFO) {
    // Any client size down to one pixel, as the other systems allow, rather than the
    // system's smallest frame for a caption bar.
    RECT rc{0, 0, 1, 1};
    AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = POINT{rc.right - rc.left, rc.bottom - rc.top};
    return 0;
  }
  if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS) ++g_focusMoves;
  auto* st = reinterpret_cast<WindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    const std::unique_ptr<WindowState> owned(st);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (!st || !st->events) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the form draws every pixel: GDI never erases under it
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      st->paintPosted = false;
      st->events->Paint();
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WmPaintHidden:
      if (!st->paintPosted) return 0;  // painted meanwhile
      st->paintPosted = false;
      st->events->Paint();
      return 0;
    case WM_SIZE:
      if (wp != SIZE_MINIMIZED) SizeChanged(hwnd, *st, LOWORD(lp), HIWORD(lp));
      return 0;
    case WmResized:
      st->resizePosted = false;
      if (st->clientW != st->reportedW || st->clientH != st->reportedH) {
        st->reportedW = st->clientW;
        st->reportedH = st->clientH;
        st->events->Resized(st->clientW, st->clientH);
      }
      return 0;
    case WM_CLOSE:
      st->events->CloseRequested();
      return 0;
    case WM_KEYDOWN:
      KeyMessage(*st, false, wp, lp);
      return 0;
    case WM_SYSKEYDOWN:
      KeyMessage(*st, true, wp, lp);
      // The default handling too: Alt+F4 and the window menu's keys, and its note that Alt
      // was not pressed alone (else letting go of it after Alt+Enter opens the menu).
      break;
    case WM_SYSCHAR:
      if (wp == '\r') return 0;  // Alt+Enter is the form's: no beep, no menu
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (wp < g_heldOver.size()) g_heldOver[wp] = false;
      break;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
      EnterModalLoop(hwnd);
      break;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
      LeaveModalLoop(hwnd);
      break;
    case WM_TIMER:
      if (wp != ModalTimerId) break;
      if (g_modalLoops > 0 && g_system) g_system->IdleInModalLoop();
      return 0;
    case WM_ENDSESSION:
      if (wp && g_system) g_system->QuitRequested();
      return 0;
    case WM_SETCURSOR:
      if (st->fullScreen && LOWORD(lp) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
      st->events->Click(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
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

// Ctrl+C or Ctrl+Break in the console the program was started from, on a thread of the
// system's: the main thread hears of it as WM_QUIT.
DWORD g_mainThread = 0;
BOOL WINAPI ConsoleBreak(DWORD) {
  PostThreadMessageW(g_mainThread, WM_QUIT, 0, 0);
  return TRUE;
}


}  // namespace

namespace w32 {

bool Win32Driver::StartUp(std::string& error) {
  static bool started = false;
  if (started) return true;
  // Sleep(1) in the frame loop and the pacing's sleeps mean a millisecond, not the
  // system's default tick of about 16 ms. Held for the life of the process.
  timeBeginPeriod(1);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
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
  g_mainThread = GetCurrentThreadId();
  SetConsoleCtrlHandler(ConsoleBreak, TRUE);
  started = true;
  return true;
}

drv::Window Win32Driver::OpenWindow(drv::WindowEvents* events) {
  auto st = std::make_unique<WindowState>();
  HWND hwnd = CreateWindowExW(0, ClassName, L"", CaptionStyle, CW_USEDEFAULT, CW_USEDEFAULT, 640,
                              480, nullptr, nullptr, GetModuleHandleW(nullptr), st.get());
  if (!hwnd) return 0;
  WindowState* s = st.release();  // the window owns it now and frees it at WM_NCDESTROY
  RECT rc;
  GetClientRect(hwnd, &rc);
  s->clientW = s->reportedW = rc.right;
  s->clientH = s->reportedH = rc.bottom;
  s->events = events;  // from here on: the creation's own messages reach nobody
  return reinterpret_cast<drv::Window>(hwnd);
}

void Win32Driver::CloseWindow(drv::Window w) {
  HWND hwnd = H(w);
  WindowState* st = State(hwnd);
  if (!st) return;
  st->RevokePixels();
  // The form is going away: nothing may reach it from the destruction's messages.
  st->events = nullptr;
  if (g_modalLoops > 0) KillTimer(hwnd, ModalTimerId);
  ::DestroyWindow(hwnd);
}

void Win32Driver::ShowWindow(drv::Window w, bool shown) {
  HWND hwnd = H(w);
  if (!shown) {
    ::ShowWindow(hwnd, SW_HIDE);
    return;
  }
  ::ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
}

bool Win32Driver::WindowVisible(drv::Window w) { return IsWindowVisible(H(w)) != FALSE; }

bool Win32Driver::ClientSize(drv::Window w, int& width, int& height) {
  HWND hwnd = H(w);
  WindowState* st = State(hwnd);
  if (!st) return false;
  if (!IsIconic(hwnd)) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    st->clientW = rc.right;
    st->clientH = rc.bottom;
  }
  width = st->clientW;
  height = st->clientH;
  return true;
}

void Win32Driver::SetClientSize(drv::Window w, int width, int height) {
  HWND hwnd = H(w);
  if (!IsWindow(hwnd)) return;
  RECT rc{0, 0, width, height};
  AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  SetWindowPos(hwnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Driver::Centre(drv::Window w) {
  HWND hwnd = H(w);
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

void Win32Driver::SetCaption(drv::Window w, std::string_view utf8) {
  SetWindowTextW(H(w), Widen(utf8).c_str());
}

void Win32Driver::SetStyle(drv::Window w, bool borderless, bool topmost) {
  HWND hwnd = H(w);
  WindowState* st = State(hwnd);
  if (!st) return;
  const auto ex = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  if (((ex & WS_EX_TOPMOST) != 0) != topmost)
    SetWindowPos(hwnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Fullscreen has a frame of its own: the style asked for applies when it ends.
  LONG_PTR style = st->fullScreen ? st->savedStyle : GetWindowLongPtrW(hwnd, GWL_STYLE);
  if (((style & static_cast<LONG_PTR>(BorderlessStyle)) != 0) == borderless) return;
  style = (style & ~static_cast<LONG_PTR>(CaptionStyle | BorderlessStyle)) |
          static_cast<LONG_PTR>(borderless ? BorderlessStyle : CaptionStyle);
  if (st->fullScreen) {
    st->savedStyle = style;
    return;
  }
  // The client size stays what it was: the frame around it changes instead.
  int cw = 0, ch = 0;
  ClientSize(w, cw, ch);
  SetWindowLongPtrW(hwnd, GWL_STYLE, style);
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SetClientSize(w, cw, ch);
}

void Win32Driver::SetIcon(drv::Window w, const std::uint32_t* rgba, int width, int height) {
  HWND hwnd = H(w);
  if (!IsWindow(hwnd) || !rgba || width <= 0 || height <= 0) return;
  BITMAPV5HEADER bi{};
  bi.bV5Size = sizeof bi;
  bi.bV5Width = width;
  bi.bV5Height = -height;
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
  for (int i = 0; i < width * height; ++i, in += 4)
    out[i] = (std::uint32_t{in[3]} << 24) | (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
  HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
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

void Win32Driver::SetFullScreen(drv::Window w, bool on) {
  HWND hwnd = H(w);
  WindowState* st = State(hwnd);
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

bool Win32Driver::IsFullScreen(drv::Window w) {
  const WindowState* st = State(H(w));
  return st && st->fullScreen;
}

void Win32Driver::Invalidate(drv::Window w) {
  HWND hwnd = H(w);
  WindowState* st = State(hwnd);
  if (!st) return;
  if (IsWindowVisible(hwnd)) {
    InvalidateRect(hwnd, nullptr, FALSE);
  } else if (!st->paintPosted) {
    st->paintPosted = PostMessageW(hwnd, WmPaintHidden, 0, 0) != FALSE;
  }
}

std::uint32_t* Win32Driver::LendPixels(drv::Window w, int width, int height) {
  WindowState* st = State(H(w));
  int cw = 0, ch = 0;
  if (!st || width <= 0 || height <= 0 || !ClientSize(w, cw, ch) || cw != width || ch != height)
    return nullptr;
  return st->EnsureDib(width, height) ? st->bits : nullptr;
}

bool Win32Driver::Present(drv::Window w, const std::uint32_t* src, int srcWidth, int srcHeight,
                          const TRect* rects, int count) {
  HWND hwnd = H(w);
  WindowState* st = State(hwnd);
  int cw = 0, ch = 0;
  if (!st || !src || !ClientSize(w, cw, ch)) return false;
  if (count <= 0) return true;
  if (src != st->bits) {
    // Into the window's memory first; the rectangles lie inside both pictures already.
    if (!st->EnsureDib(cw, ch)) return false;
    for (int i = 0; i < count; ++i) {
      const TRect& r = rects[i];
      const int right = std::min({r.Right, srcWidth, st->dibW});
      const int bottom = std::min({r.Bottom, srcHeight, st->dibH});
      if (r.Left < 0 || r.Top < 0 || r.Left >= right) continue;
      for (int y = r.Top; y < bottom; ++y)
        std::memcpy(st->bits + static_cast<std::size_t>(y) * st->dibW + r.Left,
                    src + static_cast<std::size_t>(y) * srcWidth + r.Left,
                    static_cast<std::size_t>(right - r.Left) * 4);
    }
  }
  HDC dc = ::GetDC(hwnd);
  if (!dc) return false;
  // The drawing went into the section's memory behind GDI's back.
  GdiFlush();
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const TRect& r = rects[i];
    ok = ::BitBlt(dc, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, st->dibDC, r.Left, r.Top,
                  SRCCOPY) != FALSE && ok;
  }
  ::ReleaseDC(hwnd, dc);
  return ok;
}

int Win32Driver::RefreshHz(drv::Window w) {
  HWND hwnd = H(w);
  WindowState* st = State(hwnd);
  HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY);
  if (st && st->rateMonitor == monitor) return st->rateHz;
  MONITORINFOEXW mi{};
  mi.cbSize = sizeof mi;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  int hz = 0;
  // 0 and 1 mean the hardware's default rate.
  if (GetMonitorInfoW(monitor, &mi) && EnumDisplaySettingsW(mi.szDevice, ENUM_CURRENT_SETTINGS, &mode) &&
      mode.dmDisplayFrequency > 1)
    hz = static_cast<int>(mode.dmDisplayFrequency);
  if (st) {
    st->rateMonitor = monitor;
    st->rateHz = hz;
  }
  return hz;
}

std::uint32_t Win32Driver::ShownPixel(drv::Window w, int x, int y) {
  const WindowState* st = State(H(w));
  if (!st || !st->bits || x < 0 || y < 0 || x >= st->dibW || y >= st->dibH) return 0;
  return st->bits[static_cast<std::size_t>(y) * st->dibW + x] & 0xFFFFFF;
}

void Win32Driver::SetSystemEvents(drv::SystemEvents* events) { g_system = events; }

bool Win32Driver::PumpEvent(int timeoutMs) {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (timeoutMs == 0) return false;
    MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs),
                                QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  }
  if (msg.message == WM_QUIT) {
    if (g_system) g_system->QuitRequested();
    return true;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

bool Win32Driver::KeyIsDown(int vk) {
  if (vk <= 0 || vk > 0xFE || g_modalLoops > 0) return false;
  const bool down = (GetAsyncKeyState(vk) & 0x8000) != 0;
  auto& held = g_heldOver[static_cast<std::size_t>(vk)];
  if (held && !down) held = false;
  return down && !held;
}

drv::Window Win32Driver::FocusWindow() { return reinterpret_cast<drv::Window>(GetFocus()); }

std::uint64_t Win32Driver::FocusMoves() { return g_focusMoves; }

}  // namespace w32
