// The shortest encoding the screens are held against: colours only where the
// drawn attribute changes, each change as short as the terminal allows.
#include "bench/shortest_colors.h"

#include <gtest/gtest.h>

namespace {

TEST(ShortestEncodingLength, KeepsEveryByteButTheColours) {
  struct Case {
    const char* name;
    std::string sent;
    size_t shortest;
  } cases[] = {
      {"nothing but text", "ab\r\n", 4},
      {"a change of foreground alone", "\x1b[0;1;37;47mA\x1b[0;1;30;47mB", 12 + 1 + 5 + 1},
      {"a colour never drawn with", "\x1b[0;1;37;44m\x1b[0;37;40mA", 10 + 1},
      {"the same colour sent twice", "\x1b[0;37;40mA\x1b[0;37;40mB", 10 + 2},
      {"bright lost: reset and both colours", "\x1b[0;1;37;40mA\x1b[0;37;40mB", 12 + 1 + 10 + 1},
      {"a clear draws the background", "\x1b[0;37;44m\x1b[2J\x1b[1;1H", 10 + 4 + 6},
      {"line ends draw nothing", "\x1b[0;37;40mA\x1b[0;30;47m\r\n\x1b[0;37;40mB", 10 + 1 + 2 + 1},
      {"a relative change in the stream", "\x1b[0;37;40mA\x1b[1mB", 10 + 1 + 4 + 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortestEncodingLength(c.sent), c.shortest) << c.name;
}

}  // namespace
