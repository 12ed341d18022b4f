// Test clock for the stamped logs: a calendar time built from its parts, and a
// clock that always tells the time a test set.
#pragma once

#include <ctime>

namespace clock_fixture {

// The time a FixedClock tells.
inline std::tm gNow{};
inline std::tm FixedClock() { return gNow; }

// A calendar time from a year (e.g. 1994) and a month counted from 1.
inline std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

}  // namespace clock_fixture
