#include <gtest/gtest.h>

#include "dos/dos.h"
#include "dos/test_drives.h"

namespace dos {
namespace {

using Pinning = DosDrives;

// Removing files one by one under their aliases: without pinned names the
// alias of a removed file moves on to its sibling, which is then removed too.
TEST_F(Pinning, NamesKeepNamingTheirFilesWhileSiblingsGo) {
  MakeHostDir(C("UP"));
  MakeFile(C("UP/plain text one.txt"), "one");
  MakeFile(C("UP/plain text two.txt"), "two");
  MakeFile(C("UP/plain text three.txt"), "three");
  MakeFile(C("UP/MiXeD.Zip"), "upper");
  MakeFile(C("UP/mixed.zip"), "lower");
  MakeFile(C("UP/.hidden.zip"), "hidden");
  MakeFile(C("UP/KEPT.TXT"), "kept");
  MakeHostDir(C("UP/long directory name"));
  EXPECT_EQ(PinShortNames(machine_, "C:\\UP\\"), 0);

  // The aliases are now the files' own names: the same aliases as before.
  EXPECT_EQ(Slurp(C("UP/PLAINT~1.TXT")), "one");
  EXPECT_EQ(Slurp(C("UP/PLAINT~2.TXT")), "three");
  EXPECT_EQ(Slurp(C("UP/PLAINT~3.TXT")), "two");
  EXPECT_EQ(Slurp(C("UP/MIXED.ZIP")), "upper");
  EXPECT_EQ(Slurp(C("UP/MIXED~1.ZIP")), "lower");
  EXPECT_EQ(Slurp(C("UP/.hidden.zip")), "hidden");  // stays hidden
  EXPECT_EQ(Slurp(C("UP/KEPT.TXT")), "kept");
  EXPECT_TRUE(Exists(C("UP/long directory name")));

  ASSERT_EQ(machine_.Delete("C:\\UP\\PLAINT~1.TXT"), kErrNone);
  ASSERT_EQ(machine_.Delete("C:\\UP\\MIXED.ZIP"), kErrNone);
  EXPECT_EQ(Slurp(C("UP/PLAINT~2.TXT")), "three");
  EXPECT_EQ(Slurp(C("UP/PLAINT~3.TXT")), "two");
  EXPECT_EQ(Slurp(C("UP/MIXED~1.ZIP")), "lower");
}

TEST_F(Pinning, MissingDirectory) { EXPECT_EQ(PinShortNames(machine_, "C:\\NONE\\"), -1); }

}  // namespace
}  // namespace dos
