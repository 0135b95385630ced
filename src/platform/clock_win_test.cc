#include <gtest/gtest.h>

#include "platform/clock.h"

namespace feedbridge::platform {
namespace {

// The SQL log shows microseconds: the clock must give more than the
// milliseconds of the system's calendar time. One reading in 10,000 falls
// on a whole millisecond by chance; three in a row do not.
TEST(ClockWinTest, LocalNowHasMoreThanMilliseconds) {
  bool finer = false;
  for (int i = 0; i < 3 && !finer; ++i) finer = localNow().nanos % 1000000 != 0;
  EXPECT_TRUE(finer);
}

}  // namespace
}  // namespace feedbridge::platform
