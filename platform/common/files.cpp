// Files: reading until a request is met or the file ends, whole positioned writes, and the
// test seam that cuts writes off, over each system's part (file_system.h).
#include <algorithm>
#include <atomic>

#include "platform/common/file_system.h"

namespace {
std::atomic<int> g_writesLeft{-1};
std::atomic<std::int64_t> g_endLimit{-1};
}  // namespace

void platform_testing::LimitFileWrites(int writes, std::int64_t endBytes) {
  g_writesLeft = writes;
  g_endLimit = endBytes;
}

TFileOpen TFile::OpenRead(const std::string& path) {
  Close();
  const platcommon::OpenedFile opened = platcommon::SystemOpenRead(path);
  if (opened.result == TFileOpen::foOpened) {
    handle_ = opened.handle;
    size_ = opened.size;
  }
  return opened.result;
}

bool TFile::Create(const std::string& path) {
  Close();
  handle_ = platcommon::SystemCreate(path);
  return handle_ != 0;
}

void TFile::Close() {
  if (handle_ != 0) platcommon::SystemClose(handle_);
  handle_ = 0;
  size_ = -1;
  failed_ = false;
}

std::size_t TFile::Read(void* data, std::size_t bytes) {
  auto* p = static_cast<unsigned char*>(data);
  std::size_t got = 0;
  // A pipe hands over what its writer has written so far: ask again until it ends.
  while (handle_ != 0 && got < bytes) {
    const std::ptrdiff_t n = platcommon::SystemRead(handle_, p + got, bytes - got);
    if (n < 0) failed_ = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

bool TFile::WriteAt(std::uint64_t offset, const void* data, std::size_t bytes) {
  if (handle_ == 0 || failed_) return false;
  std::size_t allowed = bytes;
  bool cut = false;
  if (const std::int64_t end = g_endLimit; end >= 0) {
    const std::uint64_t room = offset < static_cast<std::uint64_t>(end) ? end - offset : 0;
    if (room < bytes) allowed = static_cast<std::size_t>(room), cut = true;
  }
  if (g_writesLeft == 0) allowed = 0, cut = true;
  const auto* p = static_cast<const unsigned char*>(data);
  std::size_t put = 0;
  while (put < allowed) {
    const std::ptrdiff_t n = platcommon::SystemWriteAt(handle_, offset + put, p + put, allowed - put);
    if (n <= 0) break;
    put += static_cast<std::size_t>(n);
  }
  if (put < bytes || cut) {
    failed_ = true;
    return false;
  }
  if (g_writesLeft > 0) --g_writesLeft;
  return true;
}
