// Sweeping trees: everything below goes however it is protected, links are
// removed and never followed, only what is asked for goes, and depth costs
// nothing but the levels themselves.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "dos/test_drives.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

// The names, in any order.
#define EXPECT_THAT_NAMES(names, ...)            \
  do {                                           \
    std::vector<std::string> got = (names);      \
    std::vector<std::string> want = __VA_ARGS__; \
    std::sort(got.begin(), got.end());           \
    std::sort(want.begin(), want.end());         \
    EXPECT_EQ(got, want);                        \
  } while (0)

class TreeSweepTest : public DosDrives {
 protected:
  // What an archive unpacked read-only leaves: a directory without write
  // permission holding a read-only file, one without any permission, links
  // out of the tree, a FIFO and a hidden file.
  void MakeHostileTree() {
    // The order matters: each protected directory is filled before its mode is taken away, INNER
    // before RO, because an ordinary user could not create entries in it afterwards. OUTSIDE is a
    // sibling of the swept tree, so it can change only if a sweep follows a link.
    MakeHostDir(C("UPTEST.1"));
    MakeHostDir(C("OUTSIDE"));
    MakeFile(C("OUTSIDE/KEEP.TXT"), "outside");
    MakeHostDir(C("UPTEST.1/RO"));
    MakeFile(C("UPTEST.1/RO/FILE.TXT"));
    chmod(C("UPTEST.1/RO/FILE.TXT").c_str(), 0444);
    MakeHostDir(C("UPTEST.1/RO/INNER"));
    MakeFile(C("UPTEST.1/RO/INNER/DEEP.TXT"));
    chmod(C("UPTEST.1/RO/INNER").c_str(), 0555);
    chmod(C("UPTEST.1/RO").c_str(), 0555);
    MakeHostDir(C("UPTEST.1/NONE"));
    MakeFile(C("UPTEST.1/NONE/X.TXT"));
    chmod(C("UPTEST.1/NONE").c_str(), 0);
    fs::create_directory_symlink(C("OUTSIDE"), C("UPTEST.1/LINKDIR"));
    fs::create_symlink(C("OUTSIDE/KEEP.TXT"), C("UPTEST.1/LINK.TXT"));
    // Opening a FIFO for reading can block until a writer comes; the sweep unlinks it by name and
    // does not open it.
    ASSERT_EQ(mkfifo(C("UPTEST.1/PIPE").c_str(), 0600), 0);
    MakeFile(C("UPTEST.1/.hidden"));
    MakeFile(C("UPTEST.1/PLAIN.TXT"));
  }
  void ExpectOutsideUntouched() {
    EXPECT_EQ(Slurp(C("OUTSIDE/KEEP.TXT")), "outside");
    struct stat st {};
    ASSERT_EQ(stat(C("OUTSIDE").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u & ~CurrentUmask());
  }
  static mode_t CurrentUmask() {
    // The mask can only be read by setting another, so it is 0 for a moment and then put back; no
    // other thread may create files in between.
    mode_t mask = umask(0);
    umask(mask);
    return mask;
  }
};

TEST_F(TreeSweepTest, EverythingBelowGoesHoweverItIsProtected) {
  MakeHostileTree();
  SweepReport report;
  EXPECT_TRUE(SweepTree(machine_, "C:\\UPTEST.1\\", Sweep::kEverything, report));
  EXPECT_TRUE(fs::is_directory(C("UPTEST.1")));
  EXPECT_TRUE(fs::is_empty(C("UPTEST.1")));
  // Seven entries at the top (RO, NONE, two links, PIPE, .hidden, PLAIN.TXT), three below RO and
  // one in NONE make 11. The top directory itself stays and is not counted. RO is depth 1 and
  // RO/INNER depth 2.
  EXPECT_EQ(report.removed, 11);
  EXPECT_EQ(report.depth, 2);
  EXPECT_TRUE(report.stuck.empty());
  ExpectOutsideUntouched();
}

// Root may remove anything; the protections count only for another user, as
// bbshost usually is. The sweep runs as 'nobody' over a tree 'nobody' owns.
TEST_F(TreeSweepTest, AnUnprivilegedUserClearsWhatItUnpackedReadOnly) {
  MakeHostileTree();
  uid_t uid = getuid();
  gid_t gid = getgid();
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user 'nobody' to run as";
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    for (const auto& entry : fs::recursive_directory_iterator(top_))
      lchown(entry.path().c_str(), uid, gid);
    // The iterator does not yield its starting directory, and mkdtemp made that one with mode
    // 0700: unless 'nobody' owns it, the child could not even reach drive C:.
    lchown(top_.c_str(), uid, gid);
    // Recursion skipped the directory without any permission's contents.
    lchown(C("UPTEST.1/NONE/X.TXT").c_str(), uid, gid);
  }
  // Only the child gives up root for good; the parent keeps its rights for the checks and the
  // teardown.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The user id goes last, since without root the process may no longer change its groups.
    // Status 3 tells a failed switch from a failed sweep, which is 1.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
                           setresuid(uid, uid, uid) != 0))
      _exit(3);
    SweepReport report;
    bool swept = SweepTree(machine_, "C:\\UPTEST.1", Sweep::kEverything, report);
    // _exit skips the exit handlers and stream buffers the child inherited from the test program.
    _exit(swept && report.stuck.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::is_empty(C("UPTEST.1")));
  EXPECT_EQ(Slurp(C("OUTSIDE/KEEP.TXT")), "outside");
}

TEST_F(TreeSweepTest, ForeignEntriesGoAndNamedFilesAndDirectoriesStay) {
  MakeHostileTree();
  MakeHostDir(C("UPTEST.1/SUB"));
  // A link one level down shows that a foreign sweep also descends into directories it keeps, and
  // that the reported path includes them.
  fs::create_symlink("/etc/passwd", C("UPTEST.1/SUB/PASSWD"));
  SweepReport report;
  EXPECT_TRUE(SweepTree(machine_, "C:\\UPTEST.1", Sweep::kForeign, report));
  EXPECT_THAT_NAMES(report.strays, {"C:\\UPTEST.1\\LINK.TXT", "C:\\UPTEST.1\\LINKDIR",
                                    "C:\\UPTEST.1\\PIPE", "C:\\UPTEST.1\\SUB\\PASSWD"});
  for (const char* kept : {"PLAIN.TXT", ".hidden", "RO/FILE.TXT", "RO/INNER/DEEP.TXT", "SUB"})
    EXPECT_TRUE(Exists(C(std::string("UPTEST.1/") + kept))) << kept;
  ExpectOutsideUntouched();
}

TEST_F(TreeSweepTest, InTheReceiveDirectoryOnlyItsPlainFilesStay) {
  MakeHostileTree();
  SweepReport report;
  EXPECT_TRUE(SweepTree(machine_, "C:\\UPTEST.1\\", Sweep::kAllButPlainFiles, report));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(C("UPTEST.1")))
    left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".hidden", "PLAIN.TXT"}));
  // RO and NONE are named when the sweep descends into them from the top. What lies inside, such
  // as RO/INNER/DEEP.TXT, is removed without being named, because strays are noted only at the top
  // level in this mode.
  EXPECT_THAT_NAMES(report.strays,
                    {"C:\\UPTEST.1\\LINK.TXT", "C:\\UPTEST.1\\LINKDIR", "C:\\UPTEST.1\\NONE",
                     "C:\\UPTEST.1\\PIPE", "C:\\UPTEST.1\\RO"});
  ExpectOutsideUntouched();
}

// Deeper than any host path may be long: 2,000 levels of 8-character names.
TEST_F(TreeSweepTest, TwoThousandNestedLevelsAreCleared) {
  MakeHostDir(C("UPTEST.1"));
  int fd = open(C("UPTEST.1").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  // As a path the bottom would need about 2,000 * 9 = 18,000 characters, so each level is made and
  // opened relative to its parent's descriptor. The parent is closed at once, which keeps the
  // number of open descriptors constant.
  for (int level = 0; level < 2000; ++level) {
    ASSERT_EQ(mkdirat(fd, "LEVELDIR", 0755), 0);
    int below = openat(fd, "LEVELDIR", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(below, 0);
    close(fd);
    fd = below;
  }
  close(openat(fd, "BOTTOM.TXT", O_WRONLY | O_CREAT, 0644));
  close(fd);
  SweepReport report;
  EXPECT_TRUE(SweepTree(machine_, "C:\\UPTEST.1", Sweep::kEverything, report));
  // 2,000 directories and BOTTOM.TXT. The depth counts levels below the top, so it is 2,000.
  EXPECT_EQ(report.removed, 2001);
  EXPECT_EQ(report.depth, 2000);
  EXPECT_TRUE(fs::is_empty(C("UPTEST.1")));
}

TEST_F(TreeSweepTest, AMissingDirectoryIsReportedStuck) {
  SweepReport report;
  EXPECT_FALSE(SweepTree(machine_, "C:\\NOWHERE\\", Sweep::kEverything, report));
  // The directory could not be opened, so no walk began and the path is reported exactly as given,
  // with its trailing backslash.
  EXPECT_EQ(report.stuck, (std::vector<std::string>{"C:\\NOWHERE\\"}));
}

}  // namespace
}  // namespace dos
