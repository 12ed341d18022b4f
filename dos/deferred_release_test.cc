#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "dos/dos.h"
#include "dos/dos_private.h"
#include "dos/test_drives.h"

namespace dos {
namespace {

using TakenAway = DosDrives;

int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

// A file whose blocks are on the disk, so that its delete frees them.
void MakeFlushedFile(const std::string& hostPath, size_t size) {
  int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << hostPath;
  std::string block(65536, 'b');
  for (size_t done = 0; done < size; done += block.size())
    ASSERT_EQ(write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
  ASSERT_EQ(fsync(fd), 0);
  close(fd);
}

TEST_F(TakenAway, EntriesAreGoneAtOnceAndNoDescriptorStaysBehind) {
  int before = OpenDescriptors();
  ASSERT_GT(before, 0);
  // More than ever wait at once, so that callers drop some themselves.
  for (int i = 0; i < 100; ++i) {
    std::string name = "F" + std::to_string(i) + ".DAT";
    MakeFile(C(name), std::string(5000, 'x'));
    ASSERT_EQ(machine_.Delete("C:\\" + name), kErrNone);
    EXPECT_FALSE(Exists(C(name)));
    MakeHostDir(C("D" + std::to_string(i)));
    ASSERT_EQ(machine_.RemoveDir("C:\\D" + std::to_string(i)), kErrNone);
    EXPECT_FALSE(Exists(C("D" + std::to_string(i))));
  }
  WaitForReleases();
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(TakenAway, FreeSpaceCountsTheBlocksOfAFileJustDeleted) {
  constexpr int64_t kSize = 16 << 20;
  MakeFlushedFile(C("BIG.DAT"), kSize);
  int64_t before = machine_.FreeSpace("C:\\");
  ASSERT_GE(before, 0);
  ASSERT_EQ(machine_.Delete("C:\\BIG.DAT"), kErrNone);
  int64_t after = machine_.FreeSpace("C:\\");
  // Other writers on the machine may take a little meanwhile.
  EXPECT_GE(after - before, kSize / 2);
}

// A process forked while the releasing thread runs has no such thread: its
// deletes must neither hang nor keep their entries.
TEST_F(TakenAway, AForkedChildDropsWhatItDeletesItself) {
  MakeFile(C("FIRST.DAT"), std::string(5000, 'x'));
  ASSERT_EQ(machine_.Delete("C:\\FIRST.DAT"), kErrNone);
  MakeFile(C("CHILD.DAT"), std::string(5000, 'x'));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(10);
    int before = OpenDescriptors();
    bool deleted = machine_.Delete("C:\\CHILD.DAT") == kErrNone && !Exists(C("CHILD.DAT"));
    bool waited = !WaitForReleases();
    _exit(deleted && waited && OpenDescriptors() == before ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child hung or died";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace dos
