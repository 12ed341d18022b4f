// The kind of the host entry behind a DOS path, and a file's size. Archives can
// hold symbolic links, devices and FIFOs; the checker needs to tell them from
// plain files.
#include <sys/stat.h>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

EntryKind KindOf(const Machine& machine, const std::string& path) {
  // One walk: the entry's own status comes with its lookup, links unfollowed.
  Target target;
  if (Locate(StateOf(machine), path, target) != kErrNone || !target.exists) {
    return EntryKind::kMissing;
  }
  struct stat info = target.st;
  if (target.isRoot && lstat(machine.DriveRoot(target.drive).c_str(), &info) != 0) {
    return EntryKind::kMissing;
  }
  if (S_ISREG(info.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(info.st_mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

int64_t SizeOfFile(const Machine& machine, const std::string& path) {
  Target target;
  if (Locate(StateOf(machine), path, target) != kErrNone || !target.exists || target.isRoot)
    return 0;
  return S_ISREG(target.st.st_mode) ? static_cast<int64_t>(target.st.st_size) : 0;
}

}  // namespace dos
