// Files over the POSIX calls, for every system that has them (Linux, and node's file
// system under the web build): UTF-8 names are the system's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/common/file_system.h"

#if defined(__EMSCRIPTEN__)
// node's file system reads every file by position, which a pipe refuses; the web backend
// makes this descriptor's reads go in order instead (platform/web/driver.cpp).
extern "C" void kalvern_read_in_order(int fd);
#endif

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

namespace platcommon {

OpenedFile SystemOpenRead(const std::string& utf8Path) {
  OpenedFile opened;
  const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EISDIR) opened.result = TFileOpen::foDirectory;
    return opened;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    opened.result = TFileOpen::foDirectory;
    return opened;
  }
  opened.result = TFileOpen::foOpened;
  opened.handle = static_cast<std::intptr_t>(fd) + 1;
  if (S_ISREG(st.st_mode)) {
    opened.size = static_cast<std::int64_t>(st.st_size);
  } else {
#if defined(__EMSCRIPTEN__)
    kalvern_read_in_order(fd);
#endif
  }
  return opened;
}

std::intptr_t SystemCreate(const std::string& utf8Path) {
  const int fd = ::open(utf8Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? 0 : static_cast<std::intptr_t>(fd) + 1;
}

void SystemClose(std::intptr_t handle) { ::close(static_cast<int>(handle - 1)); }

std::ptrdiff_t SystemRead(std::intptr_t handle, void* data, std::size_t bytes) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle - 1), data, bytes);
    if (n >= 0 || errno != EINTR) return n;
  }
}

std::ptrdiff_t SystemWriteAt(std::intptr_t handle, std::uint64_t offset, const void* data,
                             std::size_t bytes) {
  for (;;) {
    const ssize_t n = ::pwrite(static_cast<int>(handle - 1), data, bytes, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace platcommon
