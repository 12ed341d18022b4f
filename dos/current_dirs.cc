// Tests against the current directories of all drives: DOS refuses to remove
// the current directory of any drive, and to move a directory that one of them
// lies in.
#include <sys/stat.h>

#include "dos/dos_private.h"

namespace dos {

namespace {

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool IsCurrentDir(const Machine::State& state, const struct stat& dir) {
  for (const Drive& drive : state.drives) {
    if (!drive.mapped) continue;
    Fd current = OpenDosDir(drive, DosPath::OfHostNames(0, drive.cwd));
    struct stat st {};
    if (current.ok() && fstat(current.get(), &st) == 0 && SameEntry(st, dir)) return true;
  }
  return false;
}

bool HoldsCurrentDir(const Machine::State& state, const struct stat& dir) {
  for (const Drive& drive : state.drives) {
    if (!drive.mapped) continue;
    for (size_t depth = 0; depth <= drive.cwd.size(); ++depth) {
      std::vector<std::string> parts(drive.cwd.begin(), drive.cwd.begin() + depth);
      Fd step = OpenDosDir(drive, DosPath::OfHostNames(0, parts));
      struct stat st {};
      if (!step.ok() || fstat(step.get(), &st) != 0) break;
      if (SameEntry(st, dir)) return true;
    }
  }
  return false;
}

}  // namespace dos
