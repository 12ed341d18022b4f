// A name looked for in a directory whose names were read before: whatever
// another process changed there since is seen, kept names or not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "dos/dos_private.h"
#include "dos/test_drives.h"

namespace dos {
namespace {

class NameCacheTest : public DosDrives {
 protected:
  // Runs `change` in a process of its own and waits for it.
  static void InAnotherProcess(const std::function<void()>& change) {
    pid_t pid = fork();
    if (pid == 0) {
      change();
      _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Whether the names of C:\DIR are kept now.
  bool NamesKept() const {
    int fd = open(C("DIR").c_str(), O_RDONLY | O_DIRECTORY);
    DirectoryStamp stamp;
    bool kept = fd >= 0 && StampDirectory(fd, stamp) && KnownNames(stamp) != nullptr;
    if (fd >= 0) close(fd);
    return kept;
  }
};

TEST_F(NameCacheTest, AChangeByAnotherProcessIsSeen) {
  struct Case {
    const char* what;
    const char* looked;  // the DOS name looked for
    EntryKind before, after;
    std::function<void(const std::string& dir)> change;
  } cases[] = {
      {"a file made under another case", "NEW.TXT", EntryKind::kMissing, EntryKind::kFile,
       [](const std::string& dir) {
         close(open((dir + "/new.txt").c_str(), O_CREAT | O_WRONLY, 0644));
       }},
      {"a file removed", "OLD.TXT", EntryKind::kFile, EntryKind::kMissing,
       [](const std::string& dir) { unlink((dir + "/old.txt").c_str()); }},
      {"a file renamed to the name", "NEW.TXT", EntryKind::kMissing, EntryKind::kFile,
       [](const std::string& dir) {
         rename((dir + "/old.txt").c_str(), (dir + "/New.Txt").c_str());
       }},
      {"another directory put in its place", "NEW.TXT", EntryKind::kMissing, EntryKind::kFile,
       [](const std::string& dir) {
         rename(dir.c_str(), (dir + ".OLD").c_str());
         rename((dir + ".NEXT").c_str(), dir.c_str());
       }},
  };
  for (bool settled : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (settled ? ", names kept" : ", right after a change"));
      std::filesystem::remove_all(C("DIR"));
      std::filesystem::remove_all(C("DIR.OLD"));
      std::filesystem::remove_all(C("DIR.NEXT"));
      MakeHostDir(C("DIR"));
      MakeHostDir(C("DIR.NEXT"));
      MakeFile(C("DIR.NEXT/new.txt"));
      for (int i = 0; i < 20; ++i) MakeFile(C("DIR/other" + std::to_string(i) + ".txt"));
      MakeFile(C("DIR/old.txt"));
      // Past the clock's step, the directory's names are kept once read.
      if (settled) usleep(50 * 1000);
      const std::string path = std::string("C:\\DIR\\") + c.looked;
      EXPECT_EQ(KindOf(machine_, path), c.before);
      if (settled) {
        EXPECT_TRUE(NamesKept());
      }
      InAnotherProcess([&] { c.change(C("DIR")); });
      EXPECT_EQ(KindOf(machine_, path), c.after);
      EXPECT_EQ(KindOf(machine_, path), c.after);
    }
  }
}

}  // namespace
}  // namespace dos
