#pragma once
// Named binary resources carried inside the executable.
#include <cstddef>
#include <cstdint>
#include <string_view>

struct TResourceEntry {
  const char* Name;
  const unsigned char* Begin;
  const unsigned char* End;
};

// The resource of that name, or nullptr when the executable carries none by that name.
const TResourceEntry* FindResourceW(std::string_view name);

namespace platform_testing {
// Test seam: hides every embedded resource while on, as if the executable carried none.
void SetResourcesHidden(bool hidden);
}  // namespace platform_testing
