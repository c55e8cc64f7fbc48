#pragma once
// The resources the build embedded as byte arrays (cmake/EmbedResources.cmake), for a
// driver's FindEmbedded where the system has no resources of its own.
#include <cstddef>
#include <string_view>

namespace platcommon {
// The named resource's bytes, which live as long as the process; false when there is none.
bool FindInResourceTable(std::string_view name, const unsigned char*& data, std::size_t& size);
}  // namespace platcommon
