/*
 * Checks FlushFile and FlushDirectoryOf by the codes they return for DOS paths, since a test
 * cannot see what has reached the disk itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "dos/dos.h"
#include "dos/test_drives.h"

namespace dos {
namespace {

using Flushing = DosDrives;

TEST_F(Flushing, FlushesAFileByItsDosName) {
  MakeHostDir(C("files"));
  MakeFile(C("files/plain.zip"), "archive");
  EXPECT_EQ(machine_.FlushFile("C:\\FILES\\PLAIN.ZIP"), kErrNone);
  EXPECT_EQ(Slurp(C("files/plain.zip")), "archive");
}

// A missing entry and a missing directory give different codes. LINK.ZIP is refused although it
// leads to a plain file, as the entry itself is examined, not its target.
TEST_F(Flushing, FlushesNothingButAPlainFile) {
  MakeHostDir(C("DIR"));
  MakeFile(C("REAL.ZIP"));
  ASSERT_EQ(symlink(C("REAL.ZIP").c_str(), C("LINK.ZIP").c_str()), 0);
  struct Case {
    const char* path;
    int error;
  };
  for (const Case& c :
       {Case{"C:\\MISSING.ZIP", kErrFileNotFound}, Case{"C:\\NOWHERE\\X.ZIP", kErrPathNotFound},
        Case{"E:\\X.ZIP", kErrPathNotFound}, Case{"C:\\DIR", kErrAccessDenied},
        Case{"C:\\", kErrAccessDenied}, Case{"C:\\LINK.ZIP", kErrAccessDenied}}) {
    EXPECT_EQ(machine_.FlushFile(c.path), c.error) << c.path;
  }
}

// Only the directory is opened, so the flush works after the delete, which is when a deletion has
// to be made to last.
TEST_F(Flushing, FlushesTheDirectoryOfAnEntryEvenWhenItIsGone) {
  MakeHostDir(C("upload.1"));
  MakeFile(C("upload.1/PLAIN.ZIP"));
  EXPECT_EQ(machine_.Delete("C:\\UPLOAD.1\\PLAIN.ZIP"), kErrNone);
  EXPECT_EQ(machine_.FlushDirectoryOf("C:\\UPLOAD.1\\PLAIN.ZIP"), kErrNone);
  EXPECT_EQ(machine_.FlushDirectoryOf("C:\\PLAIN.ZIP"), kErrNone);
  EXPECT_EQ(machine_.FlushDirectoryOf("C:\\NOWHERE\\PLAIN.ZIP"), kErrPathNotFound);
  EXPECT_EQ(machine_.FlushDirectoryOf("E:\\PLAIN.ZIP"), kErrPathNotFound);
}

}  // namespace
}  // namespace dos
