// The driver's system part from the kernel: the performance counter, sleep, the
// executable's resources and path, and text conversion. The one driver lives here.
#include <windows.h>

#include <cstdio>

#include "platform/win32/win_api.h"

namespace {

// A windowed program started from a console has no standard output of its own, so
// --help, --version and --verify would print nowhere. Where the streams lead nowhere and
// the program was started from a console, they go to that console; started from the
// desktop, or with its streams redirected (a pipe, a file, wine's terminal), nothing
// changes. Done before main, as the command line is answered before anything starts.
const bool g_consoleJoined = [] {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  const bool outNowhere = out == nullptr || out == INVALID_HANDLE_VALUE;
  const bool errNowhere = err == nullptr || err == INVALID_HANDLE_VALUE;
  if (!outNowhere && !errNowhere) return false;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  FILE* stream = nullptr;
  if (outNowhere) freopen_s(&stream, "CONOUT$", "w", stdout);
  if (errNowhere) freopen_s(&stream, "CONOUT$", "w", stderr);
  return true;
}();

}  // namespace

drv::Driver& drv::SystemDriver() {
  static w32::Win32Driver driver;
  return driver;
}

namespace w32 {

std::int64_t Win32Driver::ClockTicks() {
  LARGE_INTEGER v;
  QueryPerformanceCounter(&v);
  return v.QuadPart;
}

std::int64_t Win32Driver::ClockRate() {
  LARGE_INTEGER v;
  QueryPerformanceFrequency(&v);
  return v.QuadPart;
}

void Win32Driver::SleepMs(std::uint32_t ms) { ::Sleep(ms); }

bool Win32Driver::FindEmbedded(std::string_view name, const unsigned char*& data, std::size_t& size) {
  const std::wstring wide = Widen(name);
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC res = FindResourceW(module, wide.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!res) return false;
  HGLOBAL loaded = LoadResource(module, res);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return false;
  // A resource stays mapped with its module: the pointer lasts as long as the process.
  data = static_cast<const unsigned char*>(bytes);
  size = SizeofResource(module, res);
  return true;
}

std::string Win32Driver::ExecutablePath() {
  // Paths may be longer than MAX_PATH; the buffer grows until the whole path fits.
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return Narrow(buf.data(), static_cast<int>(n));
    buf.resize(buf.size() * 2);
  }
}

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(const wchar_t* utf16, int length) {
  if (length == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16, length, out.data(), n, nullptr, nullptr);
  // A length of -1 counts the terminator, which the string keeps for itself.
  if (length < 0 && !out.empty()) out.pop_back();
  return out;
}

}  // namespace w32
