// The byte rules of descriptions, byte by byte.
#include "check/description_text.h"

#include <gtest/gtest.h>

namespace {

// The case with a NUL gives its length, 7, since a plain literal would end at the NUL and leave
// the bytes after it untested.
TEST(DescriptionText, OnlyTextAndLineEndsRemain) {
  struct Case {
    const char* name;
    std::string raw;
    std::string text;
  } cases[] = {
      {"line ends of every kind", "a\r\nb\nc\rd", "a\nb\nc\nd"},
      {"bare CR before a forged entry", "Tool\rFAKE.ZIP     [00] x\r\n",
       "Tool\nFAKE.ZIP     [00] x\n"},
      {"escape sequences lose their ESC", "\x1B[2J\x1B]0;title\x07Hi", "[2J]0;titleHi"},
      {"backspace, NUL, BEL, tab, DEL", std::string("a\x08\x00\x07\tb\x7F", 7), "ab"},
      {"Ctrl-Z ends the text", "kept\x1A after the end\r\n", "kept"},
      {"code page 437 graphics stay", "\xC9\xCD\xBB \x80\xFF", "\xC9\xCD\xBB \x80\xFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescriptionText(c.raw), c.text) << c.name;
  }
  // Ctrl-Z is left out because it would end the text at byte 26 and leave 27 to 255 unchecked.
  std::string every;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != 0x1A) every += static_cast<char>(byte);
  }
  // LF may appear in the result: byte 10 stays, and byte 13, followed here by 14, is a bare CR and
  // becomes one.
  for (char c : DescriptionText(every)) {
    unsigned char byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte != 0x7F)) << int{byte};
  }
}

TEST(DescriptionText, ALineEndsAtItsFirstLineEnd) {
  // Only the ESC byte goes, so the harmless rest "[5m" stays as text.
  EXPECT_EQ(DescriptionLine("\x1B[5mBlink\x07 me\rFAKE.ZIP [00] forged"), "[5mBlink me");
  EXPECT_EQ(DescriptionLine("one\ntwo"), "one");
  EXPECT_EQ(DescriptionLine("cut\x1Ahere"), "cut");
  EXPECT_EQ(DescriptionLine("\x01\x02\x03"), "");
}

}  // namespace
