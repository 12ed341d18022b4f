#include <gtest/gtest.h>

#include "dos/dos.h"

TEST(PackedDate, FollowsTheDosLayout) {
  EXPECT_EQ(dos::PackDate(1990, 1, 1), 5153);
  EXPECT_EQ(dos::PackTime(23, 59, 58), 23 * 2048 + 59 * 32 + 29);
}
