/*
 * Checks that ReplaceFile moves a copy onto a DOS path, and that a refusal leaves the files as
 * they were. Entries are made and read by host path but named to the call by DOS path. The
 * refusals share one set of files, so each case counts on the ones before it having changed
 * nothing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos.h"
#include "dos/test_drives.h"

namespace dos {
namespace {

using Replacing = DosDrives;

TEST_F(Replacing, PutsTheCopyInPlaceOfTheFile) {
  MakeHostDir(C("PB"));
  MakeFile(C("PB/filesidx.pb"), "old");
  MakeFile(C("PB/IDX_1.$$$"), "new");
  // The target resolves to the host entry filesidx.pb, and the rename goes onto that name; using
  // the upper-case one would leave two files.
  EXPECT_EQ(ReplaceFile(machine_, "C:\\PB\\IDX_1.$$$", "C:\\PB\\FILESIDX.PB"), kErrNone);
  // The host entry keeps its own name.
  EXPECT_EQ(Slurp(C("PB/filesidx.pb")), "new");
  EXPECT_FALSE(Exists(C("PB/IDX_1.$$$")));
  EXPECT_FALSE(Exists(C("PB/FILESIDX.PB")));
}

TEST_F(Replacing, CreatesAMissingTarget) {
  MakeFile(C("COPY.$$$"), "new");
  EXPECT_EQ(ReplaceFile(machine_, "C:\\COPY.$$$", "C:\\INDEX.PB"), kErrNone);
  EXPECT_EQ(Slurp(C("INDEX.PB")), "new");
}

TEST_F(Replacing, RefusesWhatItMustNotReplace) {
  MakeHostDir(C("DIR"));
  MakeFile(C("COPY.$$$"), "new");
  MakeFile(C("RO.PB"), "old");
  // A host rename does not ask for write permission on the file it replaces, so only the layer's
  // own check can refuse this one.
  chmod(C("RO.PB").c_str(), 0444);
  ASSERT_EQ(symlink(C("RO.PB").c_str(), C("LINK.PB").c_str()), 0);
  MakeHostDir(C("REAL"));
  ASSERT_EQ(symlink(C("REAL").c_str(), C("VIA").c_str()), 0);
  struct Case {
    const char* from;
    const char* to;
    int error;
  } cases[] = {
      {"C:\\COPY.$$$", "D:\\INDEX.PB", kErrNotSameDevice},
      {"C:\\MISSING.$$$", "C:\\INDEX.PB", kErrFileNotFound},
      {"C:\\COPY.$$$", "C:\\NODIR\\INDEX.PB", kErrPathNotFound},
      {"C:\\COPY.$$$", "C:\\DIR", kErrAccessDenied},
      {"C:\\COPY.$$$", "C:\\RO.PB", kErrAccessDenied},
      {"C:\\COPY.$$$", "C:\\LINK.PB", kErrAccessDenied},
      {"C:\\DIR", "C:\\INDEX.PB", kErrAccessDenied},
      {"C:\\COPY.$$$", "C:\\VIA\\INDEX.PB", kErrPathNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceFile(machine_, c.from, c.to), c.error) << c.from << " -> " << c.to;
  }
  // An error code alone would not show that nothing moved, so the contents are read back and the
  // directory behind the link is looked into.
  EXPECT_EQ(Slurp(C("COPY.$$$")), "new");
  EXPECT_EQ(Slurp(C("RO.PB")), "old");
  EXPECT_FALSE(Exists(C("REAL/INDEX.PB")));
}

}  // namespace
}  // namespace dos
