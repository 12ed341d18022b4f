// Packed DOS dates and times, and host time stamps turned into them.
#include <ctime>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

uint16_t PackDate(int year, int month, int day) {
  return static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day);
}

uint16_t PackTime(int hour, int minute, int second) {
  return static_cast<uint16_t>(hour * 2048 + minute * 32 + second / 2);
}

void PackTimestamp(time_t when, uint16_t& date, uint16_t& time) {
  struct tm local {};
  if (localtime_r(&when, &local) == nullptr || local.tm_year + 1900 < 1980) {
    date = PackDate(1980, 1, 1);
    time = 0;
    return;
  }
  if (local.tm_year + 1900 > 2107) {
    date = PackDate(2107, 12, 31);
    time = PackTime(23, 59, 58);
    return;
  }
  date = PackDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  // A leap second (60) would spill into the minute field.
  time = PackTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec);
}

}  // namespace dos
