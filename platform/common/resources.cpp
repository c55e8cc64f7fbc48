// Lookup of the resources that the build embedded into the executable.
#include "platform/resources.h"

#include <cstring>

// Defined by the executable's generated resource table; absent from binaries built
// without it, which then carry no resources.
extern "C" const TResourceEntry* kalvern_resource_table() __attribute__((weak));

namespace {
bool g_hidden = false;
}

const TResourceEntry* FindResourceW(std::string_view name) {
  if (g_hidden || kalvern_resource_table == nullptr) return nullptr;
  for (const TResourceEntry* e = kalvern_resource_table(); e->Name != nullptr; ++e) {
    if (name == e->Name) return e;
  }
  return nullptr;
}

namespace platform_testing {
void SetResourcesHidden(bool hidden) { g_hidden = hidden; }
}  // namespace platform_testing
