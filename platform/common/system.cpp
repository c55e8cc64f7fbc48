// The system services the platform headers offer, each over its driver call: the clock
// under QueryPerformanceCounter with its freeze seam, Sleep, the executable's path and the
// embedded resources.
#include <array>
#include <string>

#include "platform/driver.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/timing.h"

namespace {
bool g_frozen = false;
std::int64_t g_frozenReading = 0;
}  // namespace

bool QueryPerformanceCounter(std::int64_t* count) {
  *count = g_frozen ? g_frozenReading : drv::Active().ClockTicks();
  return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency) {
  *frequency = drv::Active().ClockRate();
  return true;
}

void Sleep(std::uint32_t milliseconds) { drv::Active().SleepMs(milliseconds); }

std::string ParamStr0() { return drv::Active().ExecutablePath(); }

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
  if (g_used == g_slots.size() || !drv::Active().FindEmbedded(name, data, size)) return nullptr;
  Slot& s = g_slots[g_used++];
  s.name = std::string(name);
  s.entry = TResourceEntry{s.name.c_str(), data, data + size};
  return &s.entry;
}

namespace platform_testing {
void FreezeCounter(bool frozen, std::int64_t reading) {
  g_frozen = frozen;
  g_frozenReading = reading;
}
void SetResourcesHidden(bool hidden) { g_hidden = hidden; }
}  // namespace platform_testing
