// On the null backend the system driver is the null driver: its probe is the null one.
#include "tests/platform/probe.h"

namespace contract {
Probe& SystemProbe() { return Active(); }
}  // namespace contract
