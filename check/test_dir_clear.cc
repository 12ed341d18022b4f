// Files left in the test directory by an earlier upload (a broken archive's
// partial unpack, a failed repack, a pack template that copies instead of
// moving) would otherwise be age-checked, scanned and repacked as part of the
// next upload. The directory is emptied before every unpack. Links are deleted
// as entries; the DOS layer never follows them.
#include "check/test_dir_clear.h"

#include "check/directory_entries.h"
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
// waits for the next walk. The count of entries seen.
int ClearPass(dos::Machine& machine, const std::string& directory, int& count) {
  return ForEachEntry(directory, [&](const std::string& path, dos::EntryKind kind) {
    RemoveEntry(machine, path, kind == dos::EntryKind::kDirectory, count);
  });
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
