// Kernel services: the performance counter, sleep, critical sections, the executable's
// resources and path, and text conversion.
#include <windows.h>

#include <cstring>

#include "platform/win32/win_api.h"

static_assert(sizeof(CRITICAL_SECTION) <= w32::CriticalSectionBytes);

namespace w32 {

std::int64_t PerformanceCounter() {
  LARGE_INTEGER v;
  QueryPerformanceCounter(&v);
  return v.QuadPart;
}

std::int64_t PerformanceFrequency() {
  LARGE_INTEGER v;
  QueryPerformanceFrequency(&v);
  return v.QuadPart;
}

void SleepMs(std::uint32_t ms) { ::Sleep(ms); }

void InitLock(void* storage) { InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(storage)); }
void EnterLock(void* storage) { EnterCriticalSection(static_cast<CRITICAL_SECTION*>(storage)); }
void LeaveLock(void* storage) { LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(storage)); }
void DeleteLock(void* storage) { DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(storage)); }

bool FindRcData(std::string_view name, const unsigned char*& data, std::size_t& size) {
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

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

namespace {
std::string Narrow(const wchar_t* w, int len) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, len, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, len, out.data(), n, nullptr, nullptr);
  return out;
}
}  // namespace

std::string ModulePath() {
  // Paths may be longer than MAX_PATH; the buffer grows until the whole path fits.
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return Narrow(buf.data(), static_cast<int>(n));
    buf.resize(buf.size() * 2);
  }
}

}  // namespace w32
