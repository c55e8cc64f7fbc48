// Touch points over the driver, with the tests' seam.
#include <algorithm>
#include <array>

#include "platform/common/toolkit.h"
#include "platform/touch.h"

namespace {
struct TouchOverride {
  bool on = false;
  std::array<TTouchPoint, MaxTouchPoints> points{};
  int count = 0;
};
TouchOverride g_override;
}  // namespace

int GetTouchPoints(HWND window, TTouchPoint* points, int max) {
  max = std::clamp(max, 0, MaxTouchPoints);
  // The override answers for any window, even a null one, and repeats the same points on each
  // call, whereas the driver reports a lifted touch only once.
  if (g_override.on) {
    const int n = std::min(max, g_override.count);
    std::copy_n(g_override.points.begin(), n, points);
    return n;
  }
  const TForm::Impl* form = platcommon::FormForWindow(window);
  if (!form || form->window == 0) return 0;
  return drv::Active().ReadTouches(form->window, points, max);
}

namespace platform_testing {
void SetTouchOverride(bool on) {
  g_override.on = on;
  // Points set before switching off must not reappear when the override is switched on again.
  if (!on) g_override.count = 0;
}
void SetTouchPoints(const TTouchPoint* points, int count) {
  // Keeps the copy inside the array; a negative count stores no points.
  g_override.count = std::clamp(count, 0, MaxTouchPoints);
  std::copy_n(points, g_override.count, g_override.points.begin());
}
}  // namespace platform_testing
