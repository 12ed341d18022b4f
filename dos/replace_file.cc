// Renaming a file over an existing one in one step, for files that are
// rewritten through a copy beside them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "dos/dos.h"

namespace dos {

namespace {

// The drive letter of a full DOS path ("C:\..."), 0 when there is none.
char DriveOf(const std::string& fullPath) {
  return fullPath.size() >= 2 && fullPath[1] == ':' ? fullPath[0] : 0;
}

// Makes the rename itself durable: the directory entry is flushed as well.
void SyncDirectoryOf(const std::string& hostPath) {
  std::string::size_type slash = hostPath.rfind('/');
  std::string directory = slash == std::string::npos ? "." : hostPath.substr(0, slash + 1);
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int ReplaceFile(Machine& machine, const std::string& from, const std::string& to) {
  char fromDrive = DriveOf(machine.FullPath(from));
  char toDrive = DriveOf(machine.FullPath(to));
  if (fromDrive == 0 || toDrive == 0) return kErrPathNotFound;
  if (fromDrive != toDrive) return kErrNotSameDevice;
  std::string source = machine.HostPath(from);
  std::string target = machine.HostPath(to);
  if (source.empty() || target.empty()) return kErrPathNotFound;

  struct stat info {};
  if (::lstat(source.c_str(), &info) != 0) return kErrFileNotFound;
  if (!S_ISREG(info.st_mode)) return kErrAccessDenied;
  if (::lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return kErrAccessDenied;

  if (std::rename(source.c_str(), target.c_str()) != 0) return kErrAccessDenied;
  SyncDirectoryOf(target);
  return kErrNone;
}

}  // namespace dos
