#pragma once
// A timer's settings are kept the same way on every backend (platform/common/timer_common.cpp);
// the backend only starts its clock again.
#include "platform/forms.h"

namespace platcommon {
// Stops the timer's clock, then starts it afresh when the timer is enabled with a
// non-zero interval. Called after every change of either.
void RestartTimer(TTimer::Impl& timer);
}  // namespace platcommon
