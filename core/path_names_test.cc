/*
 * Checks the two path helpers against tables of inputs and expected results.
 */
#include "core/path_names.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNamePart, TakesTheTextBehindTheLastBackslashOrColon) {
  // The last two cases are the edges: a path ending in a backslash has an empty name, and a colon
  // in front of the last backslash does not count.
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {{"C:\\BBS\\BANNER.TXT", "BANNER.TXT"},
               {"C:BANNER.TXT", "BANNER.TXT"},
               {"BANNER.TXT", "BANNER.TXT"},
               {"C:\\BBS\\", ""},
               {"\\A:B\\C.TXT", "C.TXT"}};
  for (const Case& c : cases) {
    const char* name = FileNamePart(c.path);
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_GE(name, c.path);  // a pointer into the given path
  }
}

TEST(JoinPath, OneBackslashBetweenDirectoryAndName) {
  // The cases cover the root, a directory without and with its own trailing backslash, and an
  // empty directory, which must not gain one.
  struct Case {
    const char* directory;
    const char* name;
    const char* joined;
  } cases[] = {{"\\", "SIV_29.LOG", "\\SIV_29.LOG"},
               {"\\BBS", "SIV_29.LOG", "\\BBS\\SIV_29.LOG"},
               {"C:\\PB\\", "SIV_BUSY.1", "C:\\PB\\SIV_BUSY.1"},
               {"", "A.TXT", "A.TXT"}};
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.directory, c.name), c.joined);
}

}  // namespace
