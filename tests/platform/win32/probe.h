#pragma once
// What the Win32 backend tests ask Windows directly. The calls live in probe.cpp, the one
// test file that sees <windows.h>: its declarations collide with the platform's own.
#include <cstdint>
#include <string>
#include <vector>

namespace probe {

// Message numbers, as Windows defines them.
constexpr std::uint32_t WmSize = 0x0005, WmPaint = 0x000F, WmClose = 0x0010,
                        WmEraseBkgnd = 0x0014, WmCancelMode = 0x001F, WmKeyDown = 0x0100, WmSysCommand = 0x0112,
                        WmLButtonDown = 0x0201;
// WM_SYSCOMMAND's commands: the window menu as Alt+Space opens it (with ' ' as the
// lParam), and moving by the keyboard.
constexpr std::uintptr_t ScKeyMenu = 0xF100, ScMove = 0xF010;

bool IsWindow(std::uintptr_t window);
bool HasCaption(std::uintptr_t window);  // a caption bar and a sizing border
bool IsTopmost(std::uintptr_t window);
bool ClientRect(std::uintptr_t window, int& w, int& h);
std::string WindowText(std::uintptr_t window);
// SendMessage: the window procedure runs now, on this thread.
std::intptr_t Send(std::uintptr_t window, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp);
void Post(std::uintptr_t window, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp);
// Marks the whole client area for painting (the erase included).
void Invalidate(std::uintptr_t window);
// The client area as the window's device context holds it, 0x00RRGGBB row by row.
std::vector<std::uint32_t> ReadClient(std::uintptr_t window, int w, int h);
// A key pressed or released as the keyboard would (SendInput).
void InjectKey(int vk, bool down);
std::uint32_t CurrentThreadId();
void Sleep(int ms);
// The size of the monitor the window is on.
void MonitorSize(std::uintptr_t window, int& w, int& h);
// The window of this thread with the keyboard focus (0: none).
std::uintptr_t FocusWindow();
// The window the system sends keyboard input to, whichever process it is in (0: none).
std::uintptr_t ForegroundWindow();
// The process that made the window (0: no such window).
std::uint32_t WindowProcess(std::uintptr_t window);
std::uint32_t CurrentProcessId();
// Sets this thread's own key state (GetKeyState) for the key, as its next key message
// would.
void SetThreadKey(int vk, bool down);
// The window's content is lost, as when another window uncovered it: WM_PAINT follows (a
// hidden window, which Windows paints never, gets one posted).
void Expose(std::uintptr_t window);
// WM_QUIT for this thread.
void PostQuit();
// Which of the system's modal loops this thread is in now (GetGUIThreadInfo).
bool InMenu();
bool InMoveOrSize();
// Ends this thread's open menu, as a click elsewhere would.
void EndMenu();
constexpr std::intptr_t KeyRepeatBit = std::intptr_t{1} << 30;  // lParam: the key was down

}  // namespace probe
