// Named resources: the RCDATA entries that windres compiled into the executable.
#include "platform/resources.h"

#include <array>
#include <string>

#include "platform/win32/win_api.h"

namespace {
bool g_hidden = false;

// Entries handed out so far: a caller keeps the pointer, so each lives for the process.
// The executable carries a handful of resources; names beyond the table are not found.
struct Slot {
  std::string name;
  TResourceEntry entry{};
};
std::array<Slot, 16> g_slots;
std::size_t g_used = 0;
}  // namespace

const TResourceEntry* FindResourceW(std::string_view name) {
  if (g_hidden) return nullptr;
  for (std::size_t i = 0; i < g_used; ++i)
    if (g_slots[i].name == name) return &g_slots[i].entry;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  if (g_used == g_slots.size() || !w32::FindRcData(name, data, size)) return nullptr;
  Slot& s = g_slots[g_used++];
  s.name = std::string(name);
  s.entry = TResourceEntry{s.name.c_str(), data, data + size};
  return &s.entry;
}

namespace platform_testing {
void SetResourcesHidden(bool hidden) { g_hidden = hidden; }
}  // namespace platform_testing
