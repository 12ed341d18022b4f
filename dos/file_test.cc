/*
 * Checks File against real files in the host directory that stands for C:. A test lays a file down
 * with MakeFile or has File create it, and works on it through its DOS path; where the bytes
 * matter, Slurp reads them back from the host, so File does not vouch for its own writing. Text
 * translation, open modes, locks and a file size limit are covered. Steps that need another
 * process or a lowered limit run in a forked child, which reports through its exit status alone.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos/dos.h"
#include "dos/test_drives.h"

namespace dos {
namespace {

using Files = DosDrives;

struct TextCase {
  const char* written;  // what the program writes
  bool text;
  const char* onDisk;
};

TEST_F(Files, TextModeWritesCrLf) {
  const TextCase cases[] = {
      {"one\ntwo\n", true, "one\r\ntwo\r\n"},
      {"one\ntwo", true, "one\r\ntwo"},
      {"\n\n", true, "\r\n\r\n"},
      {"one\ntwo\n", false, "one\ntwo\n"},
      {"cr\r\n", false, "cr\r\n"},
  };
  for (const TextCase& c : cases) {
    File file;
    ASSERT_TRUE(file.Open("C:\\OUT.TXT", File::kWrite, c.text));
    ASSERT_TRUE(file.Write(c.written));
    file.Close();
    EXPECT_EQ(Slurp(C("OUT.TXT")), c.onDisk) << c.written;
  }
}

struct ReadCase {
  std::string onDisk;
  bool text;
  std::string read;
};

TEST_F(Files, TextModeReadsCrLfAsLf) {
  const ReadCase cases[] = {
      {"one\r\ntwo\r\n", true, "one\ntwo\n"},
      {"one\ntwo\n", true, "one\ntwo\n"},  // a file written on Linux reads the same
      {"lone\rcr", true, "lone\rcr"},
      {"end\r", true, "end\r"},
      {"one\r\ntwo\r\n", false, "one\r\ntwo\r\n"},
      // A CR LF split across the read-ahead chunk.
      {std::string(4095, 'a') + "\r\nb", true, std::string(4095, 'a') + "\nb"},
  };
  for (const ReadCase& c : cases) {
    MakeFile(C("IN.TXT"), c.onDisk);
    File file;
    ASSERT_TRUE(file.Open("C:\\in.txt", File::kRead, c.text));
    // Ten bytes more than the disk holds let one Read reach the end, since dropping CRs only
    // shortens the data.
    std::string all(c.onDisk.size() + 10, '\0');
    long got = file.Read(all.data(), all.size());
    ASSERT_GE(got, 0);
    all.resize(static_cast<size_t>(got));
    EXPECT_EQ(all, c.read) << c.onDisk.substr(0, 20);
    EXPECT_EQ(file.Read(all.data(), 1), 0);
  }
}

// The limit keeps one place back as fgets does, so 10 gives at most 9 characters: "this line" is
// 9, and " is long" with its newline is the next 9. A CR LF counts as one character, and a last
// line without a newline still succeeds.
TEST_F(Files, ReadLineIsFgets) {
  MakeFile(C("CFG.TXT"), "short\r\nthis line is long\r\n\r\nlast");
  File file;
  ASSERT_TRUE(file.Open("C:\\CFG.TXT", File::kRead, true));
  std::string line;
  const char* expected[] = {"short\n", "this line", " is long\n", "\n", "last"};
  for (const char* want : expected) {
    ASSERT_TRUE(file.ReadLine(line, 10));
    EXPECT_EQ(line, want);
  }
  EXPECT_FALSE(file.ReadLine(line, 10));
  EXPECT_EQ(line, "");
}

TEST_F(Files, ModesCreateOrRequireTheFile) {
  File file;
  EXPECT_FALSE(file.Open("C:\\NEW.TXT", File::kRead, false));
  EXPECT_FALSE(file.Open("C:\\NEW.TXT", File::kReadWrite, false));
  EXPECT_FALSE(Exists(C("NEW.TXT")));
  ASSERT_TRUE(file.Open("C:\\NEW.TXT", File::kAppend, true));
  ASSERT_TRUE(file.Write("a\n"));
  // Opened again without a Close: the first line must be written out before the second is
  // appended, or the order checked below breaks.
  ASSERT_TRUE(file.Open("C:\\new.txt", File::kAppend, true));
  ASSERT_TRUE(file.Write("b\n"));
  file.Close();
  EXPECT_EQ(Slurp(C("NEW.TXT")), "a\r\nb\r\n");
  ASSERT_TRUE(file.Open("C:\\NEW.TXT", File::kWrite, false));
  EXPECT_EQ(file.Size(), 0);
  file.Close();
  EXPECT_FALSE(file.Open("C:\\NODIR\\NEW.TXT", File::kWrite, false));
  EXPECT_FALSE(file.Open("C:\\", File::kRead, false));
  EXPECT_FALSE(file.Open("C:\\BAD?.TXT", File::kWrite, false));
  MakeHostDir(C("DIR"));
  EXPECT_FALSE(file.Open("C:\\DIR", File::kRead, false));
}

// The refused kWrite open must fail before it truncates, or the text would be gone by the last
// check.
TEST_F(Files, ReadOnlyFilesAreNotWritten) {
  MakeFile(C("RO.TXT"), "keep");
  ASSERT_EQ(chmod(C("RO.TXT").c_str(), 0444), 0);
  File file;
  EXPECT_FALSE(file.Open("C:\\RO.TXT", File::kWrite, false));
  EXPECT_FALSE(file.Open("C:\\RO.TXT", File::kAppend, false));
  EXPECT_FALSE(file.Open("C:\\RO.TXT", File::kReadWrite, false));
  EXPECT_TRUE(file.Open("C:\\RO.TXT", File::kRead, false));
  EXPECT_EQ(Slurp(C("RO.TXT")), "keep");
}

TEST_F(Files, ReadWriteSeeksAndWritesWhereReadingStopped) {
  MakeFile(C("REC.DAT"), "AAAABBBBCCCC");
  File file;
  ASSERT_TRUE(file.Open("C:\\REC.DAT", File::kReadWrite, false));
  std::string line;
  ASSERT_TRUE(file.ReadLine(line, 5));
  EXPECT_EQ(line, "AAAA");
  // Reading may have fetched more than it handed out, so Write has to go by the position the
  // caller reached: four characters are read, hence bytes 4 to 7 are replaced and the size stays
  // 12.
  ASSERT_TRUE(file.Write("bbbb"));
  ASSERT_TRUE(file.Seek(8));
  char rest[4];
  EXPECT_EQ(file.Read(rest, sizeof rest), 4);
  EXPECT_EQ(std::string(rest, 4), "CCCC");
  EXPECT_EQ(file.Size(), 12);
  EXPECT_TRUE(file.Sync());
  file.Close();
  EXPECT_EQ(Slurp(C("REC.DAT")), "AAAAbbbbCCCC");
}

TEST_F(Files, LockKeepsOthersOut) {
  MakeFile(C("IDX.DAT"));
  File first, second;
  ASSERT_TRUE(first.Open("C:\\IDX.DAT", File::kReadWrite, false));
  ASSERT_TRUE(second.Open("C:\\IDX.DAT", File::kReadWrite, false));
  EXPECT_FALSE(second.LockedByOther());
  ASSERT_TRUE(first.Lock());
  EXPECT_FALSE(second.TryLock());
  EXPECT_TRUE(second.LockedByOther());
  EXPECT_FALSE(first.LockedByOther());
  // The lock goes along with the move: it is not released on the way, and ends at moved.Close().
  File moved = std::move(first);
  EXPECT_FALSE(first.IsOpen());
  EXPECT_FALSE(second.TryLock());
  moved.Close();
  EXPECT_FALSE(second.LockedByOther());
  EXPECT_TRUE(second.TryLock());
}

// Range locks belong to the open file, not the process: a second open in the
// same process is kept out of the range, not out of others, and the range is
// free again when the holder closes or its process dies.
TEST_F(Files, RangeLockKeepsOtherOpensOutOfItsRange) {
  MakeFile(C("RUN.LCK"));
  File first, second;
  ASSERT_TRUE(first.Open("C:\\RUN.LCK", File::kAppend, false));
  ASSERT_TRUE(second.Open("C:\\RUN.LCK", File::kAppend, false));
  // The arguments are offset and length: (1, 1) is byte 1 alone, so (0, 2) collides with it and
  // (2, 1) lies just beside it.
  ASSERT_TRUE(first.TryLockRange(1, 1));
  EXPECT_FALSE(second.TryLockRange(1, 1));
  EXPECT_FALSE(second.TryLockRange(0, 2));
  EXPECT_TRUE(second.TryLockRange(2, 1));
  EXPECT_TRUE(second.RangeLockedByOther(0, 2));
  EXPECT_FALSE(second.RangeLockedByOther(2, 1));  // its own
  EXPECT_FALSE(first.RangeLockedByOther(3, 4));
  // A range let go is free while the open stays.
  EXPECT_TRUE(first.UnlockRange(1, 1));
  EXPECT_FALSE(second.RangeLockedByOther(0, 2));
  EXPECT_TRUE(first.TryLockRange(1, 1));
  first.Close();
  EXPECT_TRUE(second.TryLockRange(1, 1));

  pid_t child = fork();
  if (child == 0) {
    File held;
    // _exit runs no destructor, so the lock goes when the kernel ends the process, not through a
    // Close.
    _exit(held.Open("C:\\RUN.LCK", File::kAppend, false) && held.TryLockRange(5, 1) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(second.TryLockRange(5, 1));
}

}  // namespace
}  // namespace dos

namespace dos {
namespace {

// A write that reaches the file size limit stops part way: it is reported as
// a failure of a full disk, and the file can be cut back to what it was.
TEST_F(Files, WriteAtTheSizeLimitFailsAndIsCutBack) {
  MakeFile(C("LIST.TXT"), std::string(1000, 'x'));
  pid_t pid = fork();
  if (pid == 0) {
    // SIGXFSZ would by default kill the child at the limit; ignored, it leaves the write to fail
    // with an error.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      1500, 1500
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    File file;
    bool ok = file.Open("C:\\LIST.TXT", File::kAppend, false);
    // 1000 + 800 bytes pass the limit of 1500, so at most 500 of the new ones fit. After the cut
    // back to 1000 a short write succeeds and clears DiskFull.
    ok = ok && !file.Write(std::string(800, 'y')) && file.DiskFull();
    ok = ok && file.Truncate(1000) && file.Size() == 1000;
    ok = ok && file.Write("end") && !file.DiskFull() && file.Close();
    // FreeSpace gives the smaller of the free blocks and the limit, so this needs a disk with at
    // least 1500 bytes free.
    ok = ok && Current().FreeSpace("C:\\LIST.TXT") == 1500;
    _exit(ok ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Slurp(C("LIST.TXT")), std::string(1000, 'x') + "end");
}

TEST_F(Files, FreeSpaceOfAMappedDirectory) {
  // The file need not exist, only its directory.
  EXPECT_GT(machine_.FreeSpace("C:\\LIST.TXT"), 0);
  EXPECT_EQ(machine_.FreeSpace("C:\\NO\\SUCH\\DIR\\FILE"), -1);
  EXPECT_EQ(machine_.FreeSpace("Q:\\FILE"), -1);
}

}  // namespace
}  // namespace dos
