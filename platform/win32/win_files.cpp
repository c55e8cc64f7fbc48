// Files and the command line through the UTF-16 calls: a name in UTF-8 becomes the wide
// name the system keeps, whatever the local code page can write.
#include <windows.h>
#include <shellapi.h>

#include "platform/common/file_system.h"
#include "platform/win32/win_api.h"

namespace {
HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle - 1); }
std::intptr_t Ours(HANDLE h) { return reinterpret_cast<std::intptr_t>(h) + 1; }
}  // namespace

std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(w32::Narrow(wide[i], -1));
  LocalFree(wide);
  return args;
}

namespace platcommon {

OpenedFile SystemOpenRead(const std::string& utf8Path) {
  OpenedFile opened;
  // Backup semantics let a directory open too, so that it can be told from a missing file.
  const HANDLE h = CreateFileW(w32::Widen(utf8Path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return opened;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
  if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(h);
    opened.result = TFileOpen::foDirectory;
    return opened;
  }
  opened.result = TFileOpen::foOpened;
  opened.handle = Ours(h);
  LARGE_INTEGER size;
  if (known && GetFileSizeEx(h, &size)) opened.size = size.QuadPart;
  return opened;
}

std::intptr_t SystemCreate(const std::string& utf8Path) {
  const HANDLE h = CreateFileW(w32::Widen(utf8Path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? 0 : Ours(h);
}

void SystemClose(std::intptr_t handle) { CloseHandle(HandleOf(handle)); }

std::ptrdiff_t SystemRead(std::intptr_t handle, void* data, std::size_t bytes) {
  DWORD got = 0;
  const DWORD ask = bytes > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes);
  if (ReadFile(HandleOf(handle), data, ask, &got, nullptr)) return got;
  // The writer of a pipe closed it: its end.
  return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

std::ptrdiff_t SystemWriteAt(std::intptr_t handle, std::uint64_t offset, const void* data,
                             std::size_t bytes) {
  // Every write names its offset, so the file's own position (which this moves) is never
  // relied on.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD put = 0;
  const DWORD ask = bytes > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes);
  if (!WriteFile(HandleOf(handle), data, ask, &put, &at)) return put > 0 ? put : -1;
  return put;
}

}  // namespace platcommon
