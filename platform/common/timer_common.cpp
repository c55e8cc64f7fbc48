/*
 * Stores timer settings; an unchanged interval keeps the count, re-enabling restarts it.
 */
#include "platform/common/timer_common.h"

void TTimer::SetInterval(std::uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  platcommon::RestartTimer(*impl_);
}

void TTimer::SetEnabled(bool on) {
  enabled_ = on;
  platcommon::RestartTimer(*impl_);
}
