// Flushes of a file's data and of a directory's entries to the disk, for the
// steps whose result must survive a power loss and not only a kill.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

namespace {

// A file's data with what reading them back needs (fdatasync: its size and
// blocks, not its times); a directory's entries (fsync).
int SyncFd(int fd, bool dataOnly) {
  while ((dataOnly ? fdatasync(fd) : fsync(fd)) != 0) {
    if (errno != EINTR) return kErrWriteFault;
  }
  return kErrNone;
}

// The plain file at `path`, opened for reading without following a link.
int OpenPlainFile(const Machine::State& state, const std::string& path, Fd& file) {
  Target target;
  if (Locate(state, path, target) != kErrNone) return kErrPathNotFound;
  if (!target.exists) return kErrFileNotFound;
  if (target.isRoot || !S_ISREG(target.st.st_mode)) return kErrAccessDenied;
  file = Fd(openat(target.dir.get(), target.hostName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  return file.ok() ? kErrNone : kErrAccessDenied;
}

}  // namespace

int Machine::FlushFile(const std::string& path) const {
  Fd file;
  int result = OpenPlainFile(*state_, path, file);
  return result != kErrNone ? result : SyncFd(file.get(), true);
}

int Machine::StartFlushFile(const std::string& path) const {
  Fd file;
  int result = OpenPlainFile(*state_, path, file);
  if (result != kErrNone) return result;
  return sync_file_range(file.get(), 0, 0, SYNC_FILE_RANGE_WRITE) == 0 ? kErrNone : kErrWriteFault;
}

int Machine::FlushDirectoryOf(const std::string& path) const {
  Target target;
  if (Locate(*state_, path, target) != kErrNone || !target.dir.ok()) return kErrPathNotFound;
  return SyncFd(target.dir.get(), false);
}

}  // namespace dos
