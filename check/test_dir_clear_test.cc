// The test directory is emptied before an upload is unpacked into it, so that
// nothing of an earlier upload becomes part of the next, and nothing outside it
// is touched.
#include "check/test_dir_clear.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

#include "check/pipeline_fixture.h"

namespace checktest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
namespace fs = std::filesystem;

// The count of 8 is made up of OLD.TXT, LOCKED.TXT, .hidden, the directories SUB and DEEP,
// PART.DAT and the two links. A link counts as one entry and is not followed, which is why
// KEEP.TXT outside must keep its content.
TEST_F(PipelineTest, ClearingRemovesEveryEntryButNothingOutside) {
  std::string test = HostPath("C:\\UPTEST.1");
  s.WriteFile("C:\\OUTSIDE\\KEEP.TXT", "outside");
  s.WriteFile("C:\\UPTEST.1\\OLD.TXT", "old");
  s.WriteFile("C:\\UPTEST.1\\LOCKED.TXT", "read-only");
  s.WriteFile("C:\\UPTEST.1\\SUB\\DEEP\\PART.DAT", "partial");
  s.WriteFile("C:\\UPTEST.1\\.hidden", "hidden");
  fs::permissions(test + "/LOCKED.TXT", fs::perms::owner_read);
  fs::create_symlink(HostPath("C:\\OUTSIDE"), test + "/LINKDIR");
  fs::create_symlink(HostPath("C:\\OUTSIDE\\KEEP.TXT"), test + "/LINK.TXT");

  EXPECT_EQ(ClearTestDir("C:\\UPTEST.1\\"), 8);

  EXPECT_TRUE(fs::is_directory(test));
  EXPECT_TRUE(fs::is_empty(test));
  EXPECT_EQ(s.ReadFile("C:\\OUTSIDE\\KEEP.TXT"), "outside");
}

// Names that share their beginning depend on numbered short aliases, which can shift as neighbours
// are deleted, so a sweep must not lose an entry halfway. The 7 are four files, two directories
// and the inner "long name x.txt", which is a directory in spite of its extension.
TEST_F(PipelineTest, ClearingRemovesSimilarLongNamesWhoseAliasesMove) {
  std::string test = HostPath("C:\\UPTEST.1");
  for (const char* name :
       {"long name one.txt", "long name two.txt", "long name three.txt", "long name four.txt"}) {
    s.WriteFile(std::string("C:\\UPTEST.1\\") + name, "left");
  }
  fs::create_directories(test + "/long directory a/long name x.txt");
  fs::create_directories(test + "/long directory b");

  EXPECT_EQ(ClearTestDir("C:\\UPTEST.1\\"), 7);
  EXPECT_TRUE(fs::is_empty(test));
}

// The missing directory returns 0 before any sweep; -1 is kept for a directory that could be
// neither emptied nor replaced.
TEST_F(PipelineTest, ClearingAnEmptyOrMissingDirectoryRemovesNothing) {
  EXPECT_EQ(ClearTestDir("C:\\UPTEST.1\\"), 0);
  EXPECT_EQ(ClearTestDir("C:\\NOWHERE\\"), 0);
}

// An entry even root cannot remove: an immutable file. The stuck test
// directory is set aside and a fresh one takes its place.
TEST_F(PipelineTest, ATestDirectoryThatCannotBeClearedIsSetAside) {
  s.WriteFile("C:\\UPTEST.1\\STUCK\\FILE.DAT", "stuck");
  s.WriteFile("C:\\UPTEST.1\\OTHER.DAT", "goes");
  std::string stuck = HostPath("C:\\UPTEST.1\\STUCK\\FILE.DAT");
  int fd = open(stuck.c_str(), O_RDONLY);
  int flags = 0;
  // The flags are read first and the immutable bit is added to them, so the file's other flags
  // survive. If the open or either ioctl fails, the result is false and the test is skipped.
  bool immutable = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (fd >= 0) close(fd);
  if (!immutable) GTEST_SKIP() << "this file system or user cannot make a file immutable";

  // FILE.DAT keeps STUCK from being removed, so the sweep fails and the whole directory is
  // renamed. The flag protects the file itself and not the directories above it, so that rename
  // still works.
  int cleared = ClearTestDir("C:\\UPTEST.1\\");

  // Mutable again, so the test's files can go.
  std::string aside = HostPath("C:\\~SIV0000.1\\STUCK\\FILE.DAT");
  // The file is reached by its new path, since the rename took it along. This comes before the
  // expectations, so the flag is cleared whatever they find.
  fd = open(aside.c_str(), O_RDONLY);
  if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) close(fd);
  // The count covers only what the sweep managed to remove; a negative value would mean that no
  // empty directory could be had.
  EXPECT_GE(cleared, 0);
  EXPECT_TRUE(fs::is_directory(HostPath("C:\\UPTEST.1")));
  EXPECT_TRUE(fs::is_empty(HostPath("C:\\UPTEST.1")));
  EXPECT_TRUE(fs::exists(aside));
  EXPECT_THAT(s.LogTexts(),
              Contains("cannot remove from test dir : C:\\UPTEST.1\\STUCK\\FILE.DAT"));
  // The first number tried is 0 and the extension .1 is carried over from UPTEST.1, which gives
  // ~SIV0000.1.
  EXPECT_THAT(s.LogTexts(), Contains("test dir set aside     : C:\\UPTEST.1 as C:\\~SIV0000.1"));
}

TEST_F(PipelineTest, LeftoversOfAnEarlierUploadAreNotPackedIntoTheNext) {
  tools.archive = {{"PROG.EXE", "MZ"}, {"FILE_ID.DIZ", "New program\r\n"}};
  s.WriteFile("C:\\UPTEST.1\\BROKEN.DAT", "half of an earlier archive");
  s.WriteFile("C:\\UPTEST.1\\OLDDIR\\OLD.TXT", "an earlier upload's file");
  Receive("TEST.ZIP");

  EXPECT_EQ(CheckUploadedFile("TEST.ZIP", 2048), CheckDone);

  EXPECT_EQ(rejectReason, RejectNone);
  std::string packed = ReadDos("C:\\FILES\\NEW\\TEST.ZIP");
  // The archive's raw bytes are searched for member names; finding PROG.EXE shows that names are
  // visible there, which gives the two negative checks their meaning.
  EXPECT_THAT(packed, HasSubstr("PROG.EXE"));
  EXPECT_THAT(packed, Not(HasSubstr("BROKEN.DAT")));
  EXPECT_THAT(packed, Not(HasSubstr("OLDDIR")));
  // The three entries are BROKEN.DAT, OLDDIR and the OLD.TXT inside it.
  EXPECT_THAT(s.LogTexts(), Contains("cleared test dir      : 3 entries left from before"));
}

TEST_F(PipelineTest, AnEmptyTestDirectoryWritesNoClearingLine) {
  tools.archive = {{"PROG.EXE", "MZ"}, {"FILE_ID.DIZ", "New program\r\n"}};
  Receive("TEST.ZIP");
  EXPECT_EQ(CheckUploadedFile("TEST.ZIP", 2048), CheckDone);
  for (const std::string& line : s.LogTexts()) EXPECT_THAT(line, Not(HasSubstr("cleared")));
}

}  // namespace
}  // namespace checktest
