/*
 * The tests set up entries on the host, work on them through machine_ with DOS paths and then look
 * at the host again, so an error code is checked together with what really stayed or went. Steps
 * within a test depend on their order: a ChangeDir leaves a current directory behind that decides
 * what RemoveDir refuses next.
 */
#include <gtest/gtest.h>

#include "dos/dos.h"
#include "dos/test_drives.h"

namespace dos {
namespace {

using Directories = DosDrives;

TEST_F(Directories, MakeDirCreatesUnderTheNameGiven) {
  EXPECT_EQ(machine_.MakeDir("C:\\NODE1"), kErrNone);
  EXPECT_TRUE(Exists(C("NODE1")));
  EXPECT_EQ(machine_.MakeDir("C:\\node1"), kErrAccessDenied);  // exists already
  EXPECT_EQ(machine_.MakeDir("C:\\NODE1\\TEST"), kErrNone);
  EXPECT_TRUE(Exists(C("NODE1/TEST")));
  EXPECT_EQ(machine_.MakeDir("C:\\MISSING\\TEST"), kErrPathNotFound);
  EXPECT_EQ(machine_.MakeDir("C:\\BAD*"), kErrPathNotFound);
  EXPECT_EQ(machine_.MakeDir("C:\\"), kErrAccessDenied);
  EXPECT_EQ(machine_.MakeDir("Q:\\X"), kErrPathNotFound);
}

TEST_F(Directories, RemoveDirTakesOnlyEmptyDirectories) {
  MakeHostDir(C("EMPTY"));
  MakeHostDir(C("FULL"));
  // A dot file alone is enough to keep the directory from being empty.
  MakeFile(C("FULL/.hidden"));
  MakeFile(C("FILE"));
  EXPECT_EQ(machine_.RemoveDir("C:\\FULL"), kErrAccessDenied);
  EXPECT_TRUE(Exists(C("FULL/.hidden")));
  EXPECT_EQ(machine_.RemoveDir("C:\\FILE"), kErrPathNotFound);
  EXPECT_TRUE(Exists(C("FILE")));
  EXPECT_EQ(machine_.RemoveDir("C:\\MISSING"), kErrPathNotFound);
  EXPECT_EQ(machine_.RemoveDir("c:\\empty"), kErrNone);
  EXPECT_FALSE(Exists(C("EMPTY")));
}

TEST_F(Directories, CurrentDirectoryOfAnyDriveStays) {
  MakeHostDir(C("WORK"));
  MakeHostDir(C("OTHER"));
  ASSERT_EQ(machine_.ChangeDir("C:\\WORK"), kErrNone);
  EXPECT_EQ(machine_.RemoveDir("C:\\WORK"), kErrCurrentDirectory);
  EXPECT_EQ(machine_.RemoveDir("."), kErrCurrentDirectory);
  EXPECT_EQ(machine_.RemoveDir("C:\\"), kErrAccessDenied);
  // D: was never changed, so its root is still its current directory and gives 16; C: stands in
  // WORK, so its root gives 5.
  EXPECT_EQ(machine_.RemoveDir("D:\\"), kErrCurrentDirectory);
  // E: mapped onto C:\OTHER: that is E:'s current directory.
  ASSERT_TRUE(machine_.MapDrive('E', C("OTHER")));
  // The path names C:, yet the refusal holds, because the directory itself is compared and not its
  // drive letter.
  EXPECT_EQ(machine_.RemoveDir("C:\\OTHER"), kErrCurrentDirectory);
  EXPECT_TRUE(Exists(C("WORK")));
  EXPECT_TRUE(Exists(C("OTHER")));
  // WORK can go only after C: has left it.
  ASSERT_EQ(machine_.ChangeDir("\\"), kErrNone);
  EXPECT_EQ(machine_.RemoveDir("C:\\WORK"), kErrNone);
}

TEST_F(Directories, LongNamedDirectoriesAreReachedByAlias) {
  MakeHostDir(C("Upload Area"));
  ASSERT_EQ(machine_.ChangeDir("C:\\UPLOAD~1"), kErrNone);
  std::string dir;
  ASSERT_TRUE(machine_.GetCurrentDir(0, dir));
  EXPECT_EQ(dir, "UPLOAD~1");
  EXPECT_EQ(machine_.CurrentHostDir(), C("Upload Area"));
  ASSERT_EQ(machine_.ChangeDir("\\"), kErrNone);
  EXPECT_EQ(machine_.RemoveDir("C:\\UPLOAD~1"), kErrNone);
  EXPECT_FALSE(Exists(C("Upload Area")));
}

TEST_F(Directories, CurrentDirectoryStaysWhenAliasesAroundItChange) {
  MakeHostDir(C("Long Directory B"));
  MakeFile(C("Long Directory B/IN_B.TXT"));
  ASSERT_EQ(machine_.ChangeDir("C:\\LONGDI~1"), kErrNone);
  // A new entry sorted first takes the alias over.
  MakeHostDir(C("Long Directory A"));
  // A now owns LONGDI~1 and B has become LONGDI~2, but the current directory is still B.
  EXPECT_EQ(machine_.CurrentHostDir(), C("Long Directory B"));
  std::string dir;
  ASSERT_TRUE(machine_.GetCurrentDir(0, dir));
  EXPECT_EQ(dir, "LONGDI~2");
  EXPECT_EQ(machine_.FullPath("X.TXT"), "C:\\LONGDI~2\\X.TXT");
  EXPECT_EQ(Find("*.*", 0), std::vector<std::string>{"IN_B.TXT"});
  EXPECT_EQ(machine_.RemoveDir("C:\\LONGDI~2"), kErrCurrentDirectory);
  // This alias now means the empty A; B's file below proves that the right one went.
  EXPECT_EQ(machine_.RemoveDir("C:\\LONGDI~1"), kErrNone);
  EXPECT_TRUE(Exists(C("Long Directory B/IN_B.TXT")));
}

}  // namespace
}  // namespace dos
