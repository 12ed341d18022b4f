// Function 36h: the free space of the file system that holds a directory, as
// far as this process may fill it: no file it writes grows past its file size
// limit.
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <algorithm>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

int64_t Machine::FreeSpace(const std::string& path) const {
  Target target;
  if (Locate(*state_, path, target) != kErrNone) return -1;
  // The blocks of entries just deleted count as free, as they will be.
  WaitForReleases();
  struct statvfs st {};
  if (fstatvfs(target.dir.get(), &st) != 0) return -1;
  int64_t free = static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    free = std::min(free, static_cast<int64_t>(limit.rlim_cur));
  }
  return free;
}

}  // namespace dos
