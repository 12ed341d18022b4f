/*
 * Checks deleting and renaming through DOS paths, by error code and by what is left on the host.
 * The fixture gives C: and D: their own directories, where the tests create entries directly.
 * Refused calls are followed by a look at the host, since an error must also leave the entries in
 * place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dos/dos.h"
#include "dos/test_drives.h"

namespace dos {
namespace {

using Entries = DosDrives;

TEST_F(Entries, DeleteRefusesReadOnlyFilesUntilTheAttributeIsCleared) {
  MakeFile(C("LOCKED.TXT"));
  // Without write permission the file counts as read-only; clearing the attributes below makes it
  // deletable.
  ASSERT_EQ(chmod(C("LOCKED.TXT").c_str(), 0444), 0);
  EXPECT_EQ(machine_.Delete("C:\\LOCKED.TXT"), kErrAccessDenied);
  EXPECT_TRUE(Exists(C("LOCKED.TXT")));
  EXPECT_EQ(machine_.SetAttributes("C:\\LOCKED.TXT", 0), kErrNone);
  EXPECT_EQ(machine_.Delete("C:\\LOCKED.TXT"), kErrNone);
  EXPECT_FALSE(Exists(C("LOCKED.TXT")));
}

TEST_F(Entries, DeleteTakesFilesOnly) {
  MakeHostDir(C("DIR"));
  MakeFile(C("file.txt"));
  EXPECT_EQ(machine_.Delete("C:\\DIR"), kErrAccessDenied);
  EXPECT_TRUE(Exists(C("DIR")));
  EXPECT_EQ(machine_.Delete("C:\\"), kErrAccessDenied);
  EXPECT_EQ(machine_.Delete("C:\\MISSING.TXT"), kErrFileNotFound);
  // A missing directory on the way is a path error, while a missing last part, above, is a file
  // error.
  EXPECT_EQ(machine_.Delete("C:\\MISSING\\FILE.TXT"), kErrPathNotFound);
  // Wildcards are not expanded: file.txt would match but must survive.
  EXPECT_EQ(machine_.Delete("C:\\*.TXT"), kErrFileNotFound);
  EXPECT_TRUE(Exists(C("file.txt")));
  EXPECT_EQ(machine_.Delete("C:\\FILE.TXT"), kErrNone);
  EXPECT_FALSE(Exists(C("file.txt")));
}

TEST_F(Entries, RenameStaysOnItsDrive) {
  MakeFile(C("A.TXT"));
  EXPECT_EQ(machine_.Rename("C:\\A.TXT", "D:\\A.TXT"), kErrNotSameDevice);
  // The source has no letter and takes the current drive, C:, so the drives still differ.
  EXPECT_EQ(machine_.Rename("A.TXT", "D:B.TXT"), kErrNotSameDevice);
  EXPECT_TRUE(Exists(C("A.TXT")));
  EXPECT_FALSE(Exists(d_ + "/A.TXT"));
}

struct RenameCase {
  const char* from;
  const char* to;
  int error;
  const char* hostAfter;  // the host entry that must exist afterwards
};

TEST_F(Entries, RenameWithinADrive) {
  MakeHostDir(C("IN"));
  MakeHostDir(C("OUT"));
  MakeFile(C("IN/one.zip"));
  MakeFile(C("IN/TWO.ZIP"));
  MakeFile(C("IN/Long Name.zip"));
  MakeFile(C("IN/RO.ZIP"));
  chmod(C("IN/RO.ZIP").c_str(), 0444);
  // Rows run in order and build on each other: the first creates the FIRST.ZIP that the second
  // moves to OUT, which then blocks the third, whose lower-case target matches it. A read-only
  // file may be renamed though not deleted.
  const RenameCase cases[] = {
      {"C:\\IN\\ONE.ZIP", "C:\\IN\\FIRST.ZIP", kErrNone, "IN/FIRST.ZIP"},
      {"C:\\IN\\FIRST.ZIP", "C:\\OUT\\FIRST.ZIP", kErrNone, "OUT/FIRST.ZIP"},
      {"C:\\IN\\TWO.ZIP", "C:\\OUT\\first.zip", kErrAccessDenied, "IN/TWO.ZIP"},
      {"C:\\IN\\LONGNA~1.ZIP", "C:\\IN\\SHORT.ZIP", kErrNone, "IN/SHORT.ZIP"},
      {"C:\\IN\\RO.ZIP", "C:\\IN\\RO2.ZIP", kErrNone, "IN/RO2.ZIP"},
      {"C:\\IN\\MISSING.ZIP", "C:\\IN\\X.ZIP", kErrFileNotFound, "IN/TWO.ZIP"},
      {"C:\\IN\\TWO.ZIP", "C:\\NODIR\\X.ZIP", kErrPathNotFound, "IN/TWO.ZIP"},
      {"C:\\IN\\TWO.ZIP", "C:\\IN\\TWO.ZIP", kErrNone, "IN/TWO.ZIP"},
      {"C:\\IN\\TWO.ZIP", "C:\\IN\\T?O.ZIP", kErrAccessDenied, "IN/TWO.ZIP"},
  };
  for (const RenameCase& c : cases) {
    EXPECT_EQ(machine_.Rename(c.from, c.to), c.error) << c.from << " -> " << c.to;
    EXPECT_TRUE(Exists(C(c.hostAfter))) << c.from << " -> " << c.to;
  }
  // The refused rename onto this name must not have replaced or removed it.
  EXPECT_TRUE(Exists(C("OUT/FIRST.ZIP")));
}

TEST_F(Entries, RenameKeepsCurrentDirectoriesInPlace) {
  MakeHostDir(C("TOP"));
  MakeHostDir(C("TOP/WORK"));
  ASSERT_EQ(machine_.ChangeDir("C:\\TOP\\WORK"), kErrNone);
  // TOP is not the current directory but holds it, and moving it would leave the stored directory
  // names pointing nowhere.
  EXPECT_EQ(machine_.Rename("C:\\TOP", "C:\\MOVED"), kErrAccessDenied);
  EXPECT_TRUE(Exists(C("TOP/WORK")));
  // Once C: is back at its root, no current directory lies inside TOP and the same rename
  // succeeds.
  ASSERT_EQ(machine_.ChangeDir("C:\\"), kErrNone);
  EXPECT_EQ(machine_.Rename("C:\\TOP", "C:\\MOVED"), kErrNone);
  EXPECT_TRUE(Exists(C("MOVED/WORK")));
}

}  // namespace
}  // namespace dos
