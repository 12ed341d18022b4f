// An archive can carry symbolic links (and, from some packers, devices or
// FIFOs). Left in the test directory they would let the scanners, the
// description copy or the repack read a file from outside the upload, so they
// go right after the unpack, before anything looks at the unpacked files.
#include "check/foreign_entries.h"

#include "dos/dos.h"
#include "support/debug_log.h"

bool RemoveForeignEntries(const std::string& directory) {
  dos::Machine& machine = dos::Current();
  dos::Search search;
  dos::FindData found;
  const uint8_t everything = dos::kAttrHidden | dos::kAttrSystem | dos::kAttrDirectory;
  bool allRemoved = true;
  for (bool more = search.First(directory + "*.*", everything, found); more;
       more = search.Next(found)) {
    std::string name = found.name;
    if (name == "." || name == "..") continue;
    std::string path = directory + name;
    switch (dos::KindOf(machine, path)) {
      case dos::EntryKind::kFile:
      case dos::EntryKind::kMissing:
        break;
      case dos::EntryKind::kDirectory:
        if (!RemoveForeignEntries(path + "\\")) allRemoved = false;
        break;
      case dos::EntryKind::kOther:
        if (machine.Delete(path) == dos::kErrNone) {
          DebugLogF("removed from test dir  : %s (not a file)", path.c_str());
        } else {
          DebugLogF("cannot remove from test dir : %s (not a file)", path.c_str());
          allRemoved = false;
        }
        break;
    }
  }
  return allRemoved;
}
