// The active driver: the backend's own until a program or test chooses the null driver.
#include "platform/driver.h"

namespace {
drv::Driver* g_active = nullptr;
}  // namespace

namespace drv {
void Use(Driver& driver) { g_active = &driver; }
Driver& Active() { return g_active ? *g_active : SystemDriver(); }
}  // namespace drv
