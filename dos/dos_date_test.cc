/*
 * Checks the packing of dates and times against sums worked out by hand, then sends calendar times
 * through mktime and PackTimestamp to see that both ends of the DOS range hold.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "dos/dos.h"
#include "dos/dos_private.h"

TEST(PackedDate, FollowsTheDosLayout) {
  // 1990 is year 10 of the format: 10 * 512 + 1 * 32 + 1 = 5153.
  EXPECT_EQ(dos::PackDate(1990, 1, 1), 5153);
  EXPECT_EQ(dos::PackTime(23, 59, 58), 23 * 2048 + 59 * 32 + 29);
}

struct StampCase {
  int year, month, day, hour, minute, second;
  uint16_t date, time;  // what the directory entry carries
};

TEST(PackedDate, HostTimesAreHeldToTheDosRange) {
  // Seconds are stored halved, so 57 gives 28, the same field as 56.
  const StampCase cases[] = {
      {2000, 2, 29, 12, 34, 57, dos::PackDate(2000, 2, 29), dos::PackTime(12, 34, 56)},
      {1980, 1, 1, 0, 0, 0, dos::PackDate(1980, 1, 1), 0},
      {1975, 6, 1, 10, 0, 0, dos::PackDate(1980, 1, 1), 0},
      {2107, 12, 31, 23, 59, 59, dos::PackDate(2107, 12, 31), dos::PackTime(23, 59, 58)},
      {2120, 1, 1, 0, 0, 0, dos::PackDate(2107, 12, 31), dos::PackTime(23, 59, 58)},
  };
  for (const StampCase& c : cases) {
    struct tm local {};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    // With -1 mktime works out daylight saving itself.
    local.tm_isdst = -1;
    uint16_t date = 0, time = 0;
    dos::PackTimestamp(mktime(&local), date, time);
    EXPECT_EQ(date, c.date) << c.year;
    EXPECT_EQ(time, c.time) << c.year;
  }
}
