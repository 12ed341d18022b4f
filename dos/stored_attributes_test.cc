/*
 * Feeds hand-built attribute values to ParseStoredAttributes and checks both its verdict and the
 * byte it hands back. The readable cases cover the hex text and records of versions 1, 3 and 5;
 * the others fail on such things as the tag, the length or the valid flag. A second test sends
 * attribute bytes through FormatStoredAttributes and back.
 */
#include <gtest/gtest.h>

#include <string>

#include "dos/dos_private.h"

namespace dos {
namespace {

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

struct StoredCase {
  const char* what;
  std::string value;
  bool readable;
  uint8_t attrib;
};

TEST(StoredAttributes, ReadsTheFormsSambaWrites) {
  // In the cases that begin with a NUL, one byte of padding follows, version and tag fill bytes 2
  // to 5, and the record starts at 8: version 5 has its flags at 8 and its attributes at 12.
  const StoredCase cases[] = {
      {"hex text alone", std::string("0x22", 4), true, 0x22},
      {"hex text with its NUL", std::string("0x6\0", 4), true, 0x06},
      {"hex text before a record", std::string("0x22\0\0\3\0\3\0\0\0\1\0\0\0\x20\0\0\0", 20), true,
       0x22},
      {"record version 5", Bytes({0, 0, 5, 0, 5, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0,    0, 0, 0}),
       true, 0x22},
      {"record version 3", Bytes({0, 0, 3, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0x04, 0, 0, 0}), true, 0x04},
      {"record version 1", Bytes({0, 0, 1, 0, 1, 0, 0, 0, 0x02, 0, 0, 0}), true, 0x02},
      {"attributes not marked valid", Bytes({0, 0, 5, 0, 5, 0, 0, 0, 0x10, 0, 0, 0, 0x22, 0, 0, 0}),
       false, 0},
      {"tag differs from version", Bytes({0, 0, 5, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0x22, 0, 0, 0}),
       false, 0},
      {"cut short", Bytes({0, 0, 5, 0, 5, 0, 0, 0, 1, 0}), false, 0},
      {"empty", "", false, 0},
      {"no hex digits", std::string("0x", 2), false, 0},
      {"unknown version", Bytes({0, 0, 9, 0, 9, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}), false, 0},
  };
  for (const StoredCase& c : cases) {
    uint8_t attrib = 0;
    EXPECT_EQ(ParseStoredAttributes(c.value, attrib), c.readable) << c.what;
    // The parser writes the attribute only when it succeeds, so an unreadable value must leave the
    // 0 set above.
    EXPECT_EQ(attrib, c.attrib) << c.what;
  }
}

TEST(StoredAttributes, WrittenValueReadsBack) {
  for (int attrib : {0x00, 0x02, 0x06, 0x21, 0x37}) {
    uint8_t read = 0;
    ASSERT_TRUE(ParseStoredAttributes(FormatStoredAttributes(static_cast<uint8_t>(attrib)), read));
    EXPECT_EQ(read, attrib);
  }
}

}  // namespace
}  // namespace dos
