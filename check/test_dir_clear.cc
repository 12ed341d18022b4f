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

}  // namespace

int ClearTestDir(const std::string& directory) {
  dos::Machine& machine = dos::Current();
  dos::Search search;
  dos::FindData found;
  const uint8_t everything = dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory;
  int count = 0;
  bool allRemoved = true;
  for (bool more = search.First(directory + "*.*", everything, found); more;
       more = search.Next(found)) {
    std::string name = found.name;
    if (name == "." || name == "..") continue;
    std::string path = directory + name;
    bool isDirectory = dos::KindOf(machine, path) == dos::EntryKind::kDirectory;
    if (!RemoveEntry(machine, path, isDirectory, count)) allRemoved = false;
  }
  return allRemoved ? count : -1;
}
