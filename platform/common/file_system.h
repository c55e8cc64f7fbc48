#pragma once
// The system's part of platform/files.h, which each system answers in its own file
// (files_posix.cpp, or a backend's own): opening, reading and positioned writing on a
// handle. Handles are the system's plus one, so 0 is never one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace platcommon {

struct OpenedFile {
  TFileOpen result = TFileOpen::foMissing;
  std::intptr_t handle = 0;  // for foOpened only
  std::int64_t size = -1;    // a regular file's size; -1 for a pipe or a device
};
OpenedFile SystemOpenRead(const std::string& utf8Path);
// 0 when the file cannot be created or emptied for writing.
std::intptr_t SystemCreate(const std::string& utf8Path);
void SystemClose(std::intptr_t handle);
// Bytes read (0 at the end), or -1 on a failure; a read cut short by a signal is resumed.
std::ptrdiff_t SystemRead(std::intptr_t handle, void* data, std::size_t bytes);
// Bytes written at the offset (fewer when the disk is full), or -1 when none could be.
std::ptrdiff_t SystemWriteAt(std::intptr_t handle, std::uint64_t offset, const void* data,
                             std::size_t bytes);

}  // namespace platcommon
