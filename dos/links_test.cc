// Symbolic links and special files: never followed, never opened.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "dos/dos.h"
#include "dos/test_drives.h"

namespace dos {
namespace {

// Puts two links on C: that lead out of the drive, one to a file and one to a directory. Their
// host names are lower case while the tests ask in upper case, so finding them depends on case
// being ignored.
class Links : public DosDrives {
 protected:
  void SetUp() override {
    DosDrives::SetUp();
    MakeHostDir(top_ + "/outside");
    MakeFile(top_ + "/outside/secret.txt", "secret");
    ASSERT_EQ(symlink((top_ + "/outside/secret.txt").c_str(), C("file.lnk").c_str()), 0);
    ASSERT_EQ(symlink((top_ + "/outside").c_str(), C("dirlink").c_str()), 0);
  }
};

// A link's size on the host is the length of its target path, and that is what the search reports.
// Asking for directories does not turn DIRLINK into one: it comes back with the archive attribute.
TEST_F(Links, ALinkIsSeenAsAPlainFile) {
  Search search;
  FindData data;
  ASSERT_TRUE(search.First("C:\\DIRLINK", kAttrDirectory, data));
  EXPECT_EQ(data.attrib, kAttrArchive);
  EXPECT_EQ(data.size, (top_ + "/outside").size());  // the link's own size
  ASSERT_TRUE(search.First("C:\\FILE.LNK", 0, data));
  EXPECT_EQ(data.attrib, kAttrArchive);
  EXPECT_EQ(data.size, (top_ + "/outside/secret.txt").size());
  // A search with the directory bit does not find a link among directories.
  EXPECT_EQ(Find("C:\\*.", kAttrDirectory), std::vector<std::string>{"DIRLINK"});
  uint8_t attrib = 0;
  ASSERT_EQ(machine_.GetAttributes("C:\\DIRLINK", attrib), kErrNone);
  EXPECT_EQ(attrib, kAttrArchive);
}

// Open refuses a path that ends in a link as well as one that goes through it. The services that
// return a code give kErrPathNotFound wherever DIRLINK would have to serve as a directory.
TEST_F(Links, ALinkIsNeverFollowed) {
  File file;
  EXPECT_FALSE(file.Open("C:\\FILE.LNK", File::kRead, false));
  EXPECT_FALSE(file.Open("C:\\FILE.LNK", File::kWrite, false));
  EXPECT_FALSE(file.Open("C:\\FILE.LNK", File::kAppend, false));
  EXPECT_FALSE(file.Open("C:\\DIRLINK\\SECRET.TXT", File::kRead, false));
  EXPECT_FALSE(file.Open("C:\\DIRLINK\\NEW.TXT", File::kWrite, false));
  EXPECT_EQ(machine_.ChangeDir("C:\\DIRLINK"), kErrPathNotFound);
  EXPECT_EQ(machine_.MakeDir("C:\\DIRLINK\\NEW"), kErrPathNotFound);
  EXPECT_EQ(machine_.Delete("C:\\DIRLINK\\SECRET.TXT"), kErrPathNotFound);
  EXPECT_EQ(machine_.RemoveDir("C:\\DIRLINK"), kErrPathNotFound);
  EXPECT_EQ(Find("C:\\DIRLINK\\*.*", 0xFF), std::vector<std::string>{});
  EXPECT_EQ(machine_.SetAttributes("C:\\FILE.LNK", kAttrReadOnly), kErrNone);
  struct stat st {};
  // stat follows the link, unlike lstat, so this reads the mode of the target: SetAttributes
  // reports success but must leave the owner's write bit there alone.
  ASSERT_EQ(stat((top_ + "/outside/secret.txt").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_EQ(Slurp(top_ + "/outside/secret.txt"), "secret");
  EXPECT_FALSE(Exists(top_ + "/outside/NEW.TXT"));
}

// Links named in upper case, as a DOS path names them exactly, on the way to
// a real directory: at the first level, below a real directory, and back up
// the tree. Every service that walks a path stops at them, wherever the walk
// takes its directories in one step.
TEST_F(Links, ALinkOnTheWayIsNeverPassedThrough) {
  MakeHostDir(top_ + "/outside/INNER");
  MakeFile(top_ + "/outside/INNER/X.TXT", "secret");
  MakeHostDir(C("SUB"));
  MakeHostDir(C("SUB/DEEP"));
  MakeFile(C("SUB/DEEP/X.TXT"), "own");
  ASSERT_EQ(symlink((top_ + "/outside").c_str(), C("LINKED").c_str()), 0);
  ASSERT_EQ(symlink((top_ + "/outside").c_str(), C("SUB/LINKED").c_str()), 0);
  // The target is the link's own directory, so UP leads back to SUB, and C:\SUB\UP\DEEP would be
  // the real DEEP if followed. A link that stays inside the drive is refused like the others.
  ASSERT_EQ(symlink(".", C("SUB/UP").c_str()), 0);
  // Each of these holds an X.TXT if its link is followed, so the refusals come from the link and
  // not from a missing file.
  for (const std::string dir :
       {"C:\\LINKED\\INNER", "C:\\SUB\\LINKED\\INNER", "C:\\SUB\\UP\\DEEP"}) {
    File file;
    EXPECT_FALSE(file.Open(dir + "\\X.TXT", File::kRead, false)) << dir;
    EXPECT_FALSE(file.Open(dir + "\\NEW.TXT", File::kWrite, false)) << dir;
    EXPECT_EQ(machine_.ChangeDir(dir), kErrPathNotFound) << dir;
    EXPECT_EQ(machine_.MakeDir(dir + "\\NEW"), kErrPathNotFound) << dir;
    EXPECT_EQ(machine_.Delete(dir + "\\X.TXT"), kErrPathNotFound) << dir;
    EXPECT_EQ(machine_.Rename(dir + "\\X.TXT", "C:\\TAKEN.TXT"), kErrPathNotFound) << dir;
    EXPECT_EQ(Find(dir + "\\*.*", 0xFF), std::vector<std::string>{}) << dir;
    EXPECT_EQ(machine_.HostPath(dir + "\\X.TXT"), "") << dir;
    EXPECT_EQ(KindOf(machine_, dir + "\\X.TXT"), EntryKind::kMissing) << dir;
    SweepReport report;
    // SweepTree has to refuse the starting directory before it removes anything; the checks after
    // the loop look for the files it would have reached.
    EXPECT_FALSE(SweepTree(machine_, dir, Sweep::kEverything, report)) << dir;
  }
  EXPECT_EQ(Slurp(top_ + "/outside/INNER/X.TXT"), "secret");
  EXPECT_EQ(Slurp(C("SUB/DEEP/X.TXT")), "own");
  EXPECT_FALSE(Exists(top_ + "/outside/INNER/NEW.TXT"));
  EXPECT_FALSE(Exists(top_ + "/outside/INNER/NEW"));
  EXPECT_FALSE(Exists(C("TAKEN.TXT")));
}

TEST_F(Links, DeletingALinkRemovesTheLinkOnly) {
  EXPECT_EQ(machine_.Delete("C:\\FILE.LNK"), kErrNone);
  // Delete takes a link to a directory as well, while RemoveDir refuses it: a link counts as a
  // file.
  EXPECT_EQ(machine_.Delete("C:\\DIRLINK"), kErrNone);
  EXPECT_FALSE(Exists(C("file.lnk")));
  EXPECT_FALSE(Exists(C("dirlink")));
  EXPECT_TRUE(Exists(top_ + "/outside/secret.txt"));
}

TEST_F(Links, RenameMovesTheLinkItself) {
  EXPECT_EQ(machine_.Rename("C:\\FILE.LNK", "C:\\OTHER.LNK"), kErrNone);
  struct stat st {};
  // lstat looks at the moved entry itself; stat would follow it and show a plain file.
  ASSERT_EQ(lstat(C("OTHER.LNK").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(Exists(top_ + "/outside/secret.txt"));
}

TEST_F(Links, SpecialFilesAreListedButNeverOpened) {
  ASSERT_EQ(mkfifo(C("PIPE").c_str(), 0644), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  struct sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  std::string sockPath = C("SOCK");
  // Strictly less leaves room for the closing zero, which the zeroed addr already holds.
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr), 0);
  // The name stays in the directory after the socket is closed, and the test needs just the name.
  close(sock);
  // FILE.LNK is not in the list because `*.` matches only names without an extension.
  EXPECT_EQ(Find("C:\\*.", 0), (std::vector<std::string>{"DIRLINK", "PIPE", "SOCK"}));
  File file;
  // A FIFO without a writer would block an open for reading; it is refused.
  EXPECT_FALSE(file.Open("C:\\PIPE", File::kRead, false));
  EXPECT_FALSE(file.Open("C:\\PIPE", File::kWrite, false));
  EXPECT_FALSE(file.Open("C:\\SOCK", File::kRead, false));
  EXPECT_EQ(machine_.Delete("C:\\PIPE"), kErrNone);
  EXPECT_EQ(machine_.Delete("C:\\SOCK"), kErrNone);
  EXPECT_FALSE(Exists(C("PIPE")));
}

}  // namespace
}  // namespace dos
