// The resource table that cmake/EmbedResources.cmake builds into the executable, for the
// drivers whose system has no resources of its own (FindEmbedded).
#include "platform/common/embedded_table.h"

#include <cstring>

#include "platform/resources.h"

// Defined by the executable's generated resource table; absent from binaries built
// without it, which then carry no resources.
extern "C" const TResourceEntry* kalvern_resource_table() __attribute__((weak));

bool platcommon::FindInResourceTable(std::string_view name, const unsigned char*& data,
                                     std::size_t& size) {
  if (kalvern_resource_table == nullptr) return false;
  for (const TResourceEntry* e = kalvern_resource_table(); e->Name != nullptr; ++e) {
    if (name != e->Name) continue;
    data = e->Begin;
    size = static_cast<std::size_t>(e->End - e->Begin);
    return true;
  }
  return false;
}
