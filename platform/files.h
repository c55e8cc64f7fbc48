#pragma once
// Files named by UTF-8 paths, and the program's arguments as UTF-8, on every system. On
// Windows both go through the system's UTF-16 calls (the narrow ones use the local code
// page, in which most names cannot be written). Nothing here throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The arguments after the program's name, each as UTF-8. On Windows they are the
// process's own wide command line (argc and argv are not looked at); elsewhere argv.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// What opening a file for reading found.
enum class TFileOpen {
  foOpened,     // open; Read gives its bytes
  foMissing,    // no such file, or it may not be opened
  foDirectory,  // a directory, which holds no bytes to read
};

// One open file, closed with its owner.
class TFile {
 public:
  TFile() = default;
  ~TFile() { Close(); }
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  // Opens an existing file, a device or a pipe for reading from its start.
  TFileOpen OpenRead(const std::string& path);
  // Creates the file for writing, or empties it. False when it cannot be written there.
  bool Create(const std::string& path);
  bool IsOpen() const { return handle_ != 0; }
  // Closes the file; nothing when none is open.
  void Close();

  // The size of a regular file opened for reading; -1 where the system cannot say what a
  // read will give (a pipe, a device).
  std::int64_t KnownSize() const { return size_; }
  // Reads up to bytes into data, waiting for a pipe's writer; returns how many arrived,
  // fewer only at the end or on a failure (then Failed says so).
  std::size_t Read(void* data, std::size_t bytes);
  bool Failed() const { return failed_; }
  // Writes all the bytes at the offset, without moving any other place in the file; the
  // system has them when it returns, so they outlive the process. False (and Failed) when
  // not all of them were written (a full disk writes a part).
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t bytes);

 private:
  std::intptr_t handle_ = 0;  // the system's handle plus one; 0 when closed
  std::int64_t size_ = -1;
  bool failed_ = false;
};

namespace platform_testing {
// Test seam: the writes of every file from now on reach it only up to the given number of
// successful WriteAt calls and bytes of file (its end offset), as where the process was
// killed or the disk filled up: the write that would go past either is cut there and
// fails. A negative value lifts that limit.
void LimitFileWrites(int writes, std::int64_t endBytes);
}  // namespace platform_testing
