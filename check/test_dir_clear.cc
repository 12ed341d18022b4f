// Files left in the test directory by an earlier upload (a broken archive's
// partial unpack, a failed repack, a pack template that copies instead of
// moving) would otherwise be age-checked, scanned and repacked as part of the
// next upload. The directory is emptied before every unpack. Links are deleted
// as entries; the DOS layer never follows them.
#include "check/test_dir_clear.h"

#include "dos/dos.h"

namespace {

bool RemoveEntry(dos::Machine& machine, const std::string& path, bool directory, int& count) {
  if (directory) {
    int inside = ClearTestDir(path + "\\");
    if (inside < 0) return false;
    count += inside;
    if (machine.RemoveDir(path) != dos::kErrNone) {
      machine.SetAttributes(path, 0);
      if (machine.RemoveDir(path) != dos::kErrNone) return false;
    }
  } else if (machine.Delete(path) != dos::kErrNone) {
    machine.SetAttributes(path, 0);
    if (machine.Delete(path) != dos::kErrNone) return false;
  }
  ++count;
  return true;
}

// One walk over the directory. Names are 8.3 aliases worked out from the
// listing, so removing an entry can move a sibling's alias onto a name the
// walk has already passed, or leave a later name naming nothing: that sibling
// waits for the next walk.
int ClearPass(dos::Machine& machine, const std::string& directory, int& count) {
  dos::Search search;
  dos::FindData found;
  const uint8_t everything = dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory;
  int seen = 0;
  for (bool more = search.First(directory + "*.*", everything, found); more;
       more = search.Next(found)) {
    std::string name = found.name;
    if (name == "." || name == "..") continue;
    std::string path = directory + name;
    dos::EntryKind kind = dos::KindOf(machine, path);
    if (kind == dos::EntryKind::kMissing) continue;
    ++seen;
    RemoveEntry(machine, path, kind == dos::EntryKind::kDirectory, count);
  }
  return seen;
}

}  // namespace

int ClearTestDir(const std::string& directory) {
  dos::Machine& machine = dos::Current();
  int count = 0;
  for (;;) {
    int before = count;
    if (ClearPass(machine, directory, count) == 0) return count;
    if (count == before) return -1;  // what is left cannot be removed
  }
}
