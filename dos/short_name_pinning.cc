// Giving entries their 8.3 names as their own names. Aliases are worked out
// from a directory's listing, so when an entry goes, a similar sibling's alias
// can move to the name the gone one had. A directory whose files are walked
// and removed one by one (the receive directory) is given plain 8.3 names
// first, so that every name keeps naming the same file.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

namespace {

bool RenameInPlace(int dir, const std::string& from, const std::string& to) {
  if (renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st {};
  return fstatat(dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
         renameat(dir, from.c_str(), dir, to.c_str()) == 0;
}

}  // namespace

int PinShortNames(const Machine& machine, const std::string& dir) {
  Fd fd = OpenDosDir(StateOf(machine), dir);
  if (!fd.ok()) return -1;
  int failed = 0;
  for (const Entry& entry : ListDirectory(fd.get())) {
    // A dot file is hidden; under its alias it would not be.
    if (entry.hostName == entry.dosName || entry.hostName[0] == '.') continue;
    struct stat st {};
    if (!StatEntry(fd.get(), entry.hostName, st) || S_ISDIR(st.st_mode)) continue;
    if (!RenameInPlace(fd.get(), entry.hostName, entry.dosName)) ++failed;
  }
  return failed;
}

}  // namespace dos
