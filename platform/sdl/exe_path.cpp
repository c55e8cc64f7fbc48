// The running executable's own path, from the kernel's view of the process.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/runtime.h"

std::string ParamStr0() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}
