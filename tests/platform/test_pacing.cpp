// Spacing presents one display refresh apart.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/common/pacing.h"

namespace {

using Clock = platcommon::PresentPacer::Clock;
using std::chrono::milliseconds;

struct PaceCase {
  const char* name;
  std::vector<int> asked;  // when each present is asked for, ms
  std::vector<int> shown;  // when each should show, ms
};

TEST(PresentPacer, ShowsOneRefreshAfterThePreviousOrAtOnceWhenLate) {
  const PaceCase cases[] = {
      {"the first shows at once", {5}, {5}},
      {"back to back wait a refresh each", {0, 1, 2, 3}, {0, 16, 32, 48}},
      {"exactly one refresh later shows at once", {0, 16}, {0, 16}},
      {"late shows at once and the spacing starts from it", {0, 20, 21}, {0, 20, 36}},
      {"a long pause brings no burst to catch up", {0, 500, 501, 502}, {0, 500, 516, 532}},
      {"asked while the previous is still waiting", {0, 10, 12}, {0, 16, 32}},
  };
  for (const PaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    platcommon::PresentPacer pacer;
    const Clock::time_point base{};
    for (std::size_t i = 0; i < c.asked.size(); ++i) {
      const Clock::time_point at = pacer.Next(base + milliseconds(c.asked[i]), milliseconds(16));
      EXPECT_EQ(at - base, milliseconds(c.shown[i])) << "present " << i;
    }
  }
}

}  // namespace
