// The active driver, and the driver's default slots.
#include "platform/driver.h"

#include <chrono>
#include <thread>

#include "platform/common/pacing.h"

namespace {
drv::Driver* g_active = nullptr;
}  // namespace

namespace drv {
void Use(Driver& driver) { g_active = &driver; }
Driver& Active() { return g_active ? *g_active : SystemDriver(); }

void Driver::SleepTicks(std::int64_t ticks) {
  if (ticks <= 0) return;
  std::this_thread::sleep_for(platcommon::TicksToDuration(ticks, ClockRate()));
}

int Driver::ReadTouches(Window, TTouchPoint*, int) { return 0; }
}  // namespace drv
