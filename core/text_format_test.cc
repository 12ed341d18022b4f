/*
 * Checks FormatText on an empty result, a padded field and a 5002-character text that must come
 * back uncut.
 */
#include "core/text_format.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatText, FormatsTextsOfAnyLength) {
  const std::string longName(5000, 'n');
  // A length of 0 takes the early return in FormatTextV.
  EXPECT_EQ(FormatText("%s", ""), "");
  EXPECT_EQ(FormatText("%-13s|%d", "A.ZIP", 7), "A.ZIP        |7");
  EXPECT_EQ(FormatText("<%s>", longName.c_str()), "<" + longName + ">");
}

}  // namespace
