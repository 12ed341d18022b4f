// An archive can carry symbolic links (and, from some packers, devices or
// FIFOs). Left in the test directory they would let the scanners, the
// description copy or the repack read a file from outside the upload, so they
// go right after the unpack, before anything looks at the unpacked files.
#include "check/foreign_entries.h"

#include "check/directory_entries.h"
#include "core/debug_log.h"
#include "dos/dos.h"

namespace {

// One walk over the tree; the count of entries removed. Removing an entry
// can move a sibling's 8.3 alias onto a name the walk has passed, so the
// caller walks again until a walk removes nothing.
int RemovePass(const std::string& directory, bool& allRemoved) {
  int removed = 0;
  ForEachEntry(directory, [&](const std::string& path, dos::EntryKind kind) {
    if (kind == dos::EntryKind::kDirectory) {
      removed += RemovePass(path + "\\", allRemoved);
    } else if (kind == dos::EntryKind::kOther) {
      if (dos::Current().Delete(path) == dos::kErrNone) {
        DebugLogF("removed from test dir  : %s (not a file)", path.c_str());
        ++removed;
      } else {
        DebugLogF("cannot remove from test dir : %s (not a file)", path.c_str());
        allRemoved = false;
      }
    }
  });
  return removed;
}

}  // namespace

bool RemoveForeignEntries(const std::string& directory) {
  bool allRemoved = true;
  while (RemovePass(directory, allRemoved) > 0) allRemoved = true;
  return allRemoved;
}
