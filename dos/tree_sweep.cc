// SweepTree: a post-order walk with an explicit stack. Only the current
// directory is open; each level remembers its subdirectories still to visit
// and its own identity, so climbing back through ".." can be checked.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

namespace {

struct Level {
  std::string hostName;  // below its parent; empty for the top
  std::string dosName;
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<Entry> subdirs;
  size_t next = 0;
};

// The open directory a DOS path names, walked without links, and its full
// DOS path.
Fd OpenDirectoryOf(const Machine& machine, const std::string& path, std::string& full) {
  full = machine.FullPath(path);  // "C:\PART\NAME"
  while (full.size() > 3 && full.back() == '\\') full.pop_back();
  if (full.size() < 3 || full[1] != ':') return Fd();
  if (full.size() == 3) full.pop_back();  // "C:" for the root
  return OpenDosDir(StateOf(machine), path);
}

// Write and search permission for the owner, so the directory's entries can
// be removed; the mode is changed on the entry itself, never through a link.
void MakeWorkable(int parentFd, const std::string& hostName, const struct stat& st) {
  if ((st.st_mode & S_IRWXU) == S_IRWXU) return;
  fchmodat(parentFd, hostName.c_str(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
}

class Sweeper {
 public:
  Sweeper(Sweep what, SweepReport& report, std::string top)
      : what_(what), report_(report), top_(std::move(top)) {}

  bool Run(Fd dir) {
    struct stat st {};
    if (fstat(dir.get(), &st) != 0) return false;
    if ((st.st_mode & S_IRWXU) != S_IRWXU) fchmod(dir.get(), (st.st_mode & 07777) | S_IRWXU);
    stack_.push_back({"", "", st.st_dev, st.st_ino, {}, 0});
    current_ = std::move(dir);
    SweepLevel();
    while (!stack_.empty()) {
      Level& level = stack_.back();
      if (level.next < level.subdirs.size()) {
        Descend(level.subdirs[level.next++]);
      } else if (stack_.size() == 1) {
        stack_.pop_back();
      } else if (!Climb()) {
        return false;
      }
    }
    return report_.stuck.empty();
  }

 private:
  // Regular files may stay at this level; directories stay after their sweep.
  bool KeepsFiles() const {
    return what_ == Sweep::kForeign || (what_ == Sweep::kAllButPlainFiles && stack_.size() == 1);
  }
  bool KeepsDirectories() const { return what_ == Sweep::kForeign; }
  // Only at the top of the receive directory's sweep, or anywhere for the
  // foreign entries, is a removed entry worth naming.
  bool NamesStrays() const {
    return what_ == Sweep::kForeign || (what_ == Sweep::kAllButPlainFiles && stack_.size() == 1);
  }

  std::string DosPathOf(const std::string& dosName) const {
    std::string path = top_;
    for (size_t i = 1; i < stack_.size(); ++i) path += "\\" + stack_[i].dosName;
    return path + "\\" + dosName;
  }

  // Removes what goes of the current directory's files and others, and notes
  // its subdirectories.
  void SweepLevel() {
    Level& level = stack_.back();
    int depth = static_cast<int>(stack_.size()) - 1;
    if (depth > report_.depth) report_.depth = depth;
    for (Entry& entry : ListDirectory(current_.get())) {
      struct stat st {};
      // A plain file, as the listing says, needs no lstat of its own.
      if (entry.type == DT_REG)
        st.st_mode = S_IFREG;
      else if (!StatEntry(current_.get(), entry.hostName, st))
        continue;
      if (S_ISDIR(st.st_mode)) {
        MakeWorkable(current_.get(), entry.hostName, st);
        level.subdirs.push_back(std::move(entry));
        continue;
      }
      if (S_ISREG(st.st_mode) && KeepsFiles()) continue;
      bool stray = !S_ISREG(st.st_mode) && NamesStrays();
      if (unlinkat(current_.get(), entry.hostName.c_str(), 0) == 0) {
        ++report_.removed;
        if (stray) report_.strays.push_back(DosPathOf(entry.dosName));
      } else {
        report_.stuck.push_back(DosPathOf(entry.dosName));
      }
    }
  }

  void Descend(const Entry& entry) {
    Fd below = OpenSubdir(current_.get(), entry.hostName);
    struct stat st {};
    if (!below.ok() || fstat(below.get(), &st) != 0) {
      if (!KeepsDirectories()) report_.stuck.push_back(DosPathOf(entry.dosName));
      return;
    }
    if (what_ == Sweep::kAllButPlainFiles && stack_.size() == 1)
      report_.strays.push_back(DosPathOf(entry.dosName));
    stack_.push_back({entry.hostName, entry.dosName, st.st_dev, st.st_ino, {}, 0});
    current_ = std::move(below);
    SweepLevel();
  }

  // Back to the parent, which must be the directory the walk came from, and
  // removes the directory just swept when it goes.
  bool Climb() {
    Fd parent(openat(current_.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const Level& above = stack_[stack_.size() - 2];
    struct stat st {};
    if (!parent.ok() || fstat(parent.get(), &st) != 0 || st.st_dev != above.device ||
        st.st_ino != above.inode) {
      report_.stuck.push_back(DosPathOf("").substr(0, DosPathOf("").size() - 1));
      return false;
    }
    Level done = std::move(stack_.back());
    stack_.pop_back();
    current_ = std::move(parent);
    if (KeepsDirectories()) return true;
    if (unlinkat(current_.get(), done.hostName.c_str(), AT_REMOVEDIR) == 0)
      ++report_.removed;
    else
      report_.stuck.push_back(DosPathOf(done.dosName));
    return true;
  }

  Sweep what_;
  SweepReport& report_;
  std::string top_;
  std::vector<Level> stack_;
  Fd current_;
};

}  // namespace

bool SweepTree(Machine& machine, const std::string& dir, Sweep what, SweepReport& report) {
  report = SweepReport{};
  std::string top;
  Fd opened = OpenDirectoryOf(machine, dir, top);
  if (!opened.ok()) {
    report.stuck.push_back(dir);
    return false;
  }
  return Sweeper(what, report, top).Run(std::move(opened));
}

}  // namespace dos
