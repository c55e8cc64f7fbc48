#pragma once
// Named binary resources carried inside the executable.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/types.h"

struct TResourceEntry {
  const char* Name;
  const unsigned char* Begin;
  const unsigned char* End;
};

// The resource of that name, or nullptr when the executable carries none by that name.
const TResourceEntry* FindResourceW(std::string_view name);

// A read-only stream over bytes that outlive it: an embedded resource, or any buffer.
class TResourceStream : public TObject {
 public:
  explicit TResourceStream(const TResourceEntry& resource)
      : data_(resource.Begin), size_(static_cast<std::size_t>(resource.End - resource.Begin)) {}
  TResourceStream(const void* data, std::size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}
  const unsigned char* Memory() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  const unsigned char* data_;
  std::size_t size_;
};

namespace platform_testing {
// Test seam: hides every embedded resource while on, as if the executable carried none.
void SetResourcesHidden(bool hidden);
}  // namespace platform_testing
