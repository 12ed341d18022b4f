#include <gtest/gtest.h>

#include "config/config_file.h"

namespace {

TEST(ParseDosDateTest, PackedDates) {
  struct Case {
    const char* text;
    int32_t packed;
    bool packable;
  };
  const Case cases[] = {
      {"01.01.90", 5153, true},
      {"15.03.94", 7279, true},
      {"01.01.80", 33, true},
      {"31.12.99", 10143, true},
      {"31.12.25", 23455, true},    // two digits below 80: 2025
      {"31.12.2025", 23455, true},  // four digits: the year itself
      {"01.01.00", 10273, true},
      {"31.12.79", 51103, true},    // 2079
      {"01.01.2107", 65057, true},  // the last year a packed date holds
      {"01.01.2108", 65569, false},
      {"31.12.1979", -97, false},
      {"..15...03..94", 7279, true},  // runs of dots are one separator
      {"15x.3y.94z", 7279, true},     // leading digits of each part
      {"15.03", 10351, true},         // missing parts count as 0
      {"", 10240, true},
      {"a.b.c", 10240, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDosDate(c.text), c.packed) << c.text;
    EXPECT_EQ(IsPackableDate(c.text), c.packable) << c.text;
  }
}

}  // namespace
