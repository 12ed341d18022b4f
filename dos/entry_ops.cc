// Delete and rename of directory entries, with the refusals of DOS: no delete
// of a read-only file or of a directory, no rename onto another drive or onto
// an existing entry.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

namespace {

// The drive a path names by its letter, else the current drive.
int DriveOf(const Machine::State& state, const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') {
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
  }
  return state.current;
}

// Renames without ever replacing an existing entry.
int RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
  if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: look first, then rename.
  struct stat st {};
  if (fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0) return 0;
  return errno;
}

}  // namespace

int Machine::Delete(const std::string& path) {
  Target target;
  if (Locate(*state_, path, target) != kErrNone) return kErrPathNotFound;
  if (!target.exists) return kErrFileNotFound;
  if (target.isRoot || S_ISDIR(target.st.st_mode)) return kErrAccessDenied;
  if (IsReadOnly(target.st)) return kErrAccessDenied;
  Fd held = HoldForRelease(target.dir.get(), target.hostName, target.st);
  if (unlinkat(target.dir.get(), target.hostName.c_str(), 0) != 0) {
    return errno == ENOENT ? kErrFileNotFound : kErrAccessDenied;
  }
  ReleaseLater(std::move(held));
  return kErrNone;
}

int Machine::Rename(const std::string& from, const std::string& to) {
  int fromDrive = DriveOf(*state_, from);
  int toDrive = DriveOf(*state_, to);
  if (fromDrive != toDrive) return kErrNotSameDevice;
  Target source;
  Target dest;
  if (Locate(*state_, from, source) != kErrNone) return kErrPathNotFound;
  if (!source.exists) return kErrFileNotFound;
  if (source.isRoot) return kErrAccessDenied;
  if (Locate(*state_, to, dest) != kErrNone) return kErrPathNotFound;
  if (dest.isRoot) return kErrAccessDenied;
  if (dest.exists) {
    struct stat sourceDir {};
    struct stat destDir {};
    fstat(source.dir.get(), &sourceDir);
    fstat(dest.dir.get(), &destDir);
    bool same = sourceDir.st_dev == destDir.st_dev && sourceDir.st_ino == destDir.st_ino &&
                source.hostName == dest.hostName;
    // Renaming an entry to the name it already has changes nothing.
    return same ? kErrNone : kErrAccessDenied;
  }
  if (!IsCreatableName(dest.hostName)) return kErrAccessDenied;
  if (S_ISDIR(source.st.st_mode) && HoldsCurrentDir(*state_, source.st)) return kErrAccessDenied;
  int error = RenameNoReplace(source.dir.get(), source.hostName, dest.dir.get(), dest.hostName);
  if (error == 0) return kErrNone;
  if (error == EXDEV) return kErrNotSameDevice;
  if (error == ENOENT) return kErrFileNotFound;
  return kErrAccessDenied;
}

}  // namespace dos
