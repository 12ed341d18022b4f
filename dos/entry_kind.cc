// The kind of the host entry behind a DOS path. Archives can hold symbolic
// links, devices and FIFOs; the checker needs to tell them from plain files.
#include <sys/stat.h>

#include "dos/dos.h"

namespace dos {

EntryKind KindOf(const Machine& machine, const std::string& path) {
  std::string host = machine.HostPath(path);
  if (host.empty()) return EntryKind::kMissing;
  struct stat info;
  if (lstat(host.c_str(), &info) != 0) return EntryKind::kMissing;
  if (S_ISREG(info.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(info.st_mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

}  // namespace dos
