// Change, make and remove directory, with the refusals of DOS.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

int Machine::ChangeDir(const std::string& path) {
  DosPath parsed;
  if (path.empty() || !ParsePath(*state_, path, parsed)) return kErrPathNotFound;
  Drive& drive = state_->drives[parsed.drive];
  std::vector<std::string> hostNames;
  Fd dir = OpenDosDir(drive, parsed, &hostNames);
  if (!dir.ok()) return kErrPathNotFound;
  // Host names are kept, not the aliases typed, since LONGDI~1 can pass to another entry while the
  // host name stays. Set only once the directory has opened, so a failed change leaves the old
  // one.
  drive.cwd = hostNames;
  return kErrNone;
}

int Machine::MakeDir(const std::string& path) {
  Target target;
  if (Locate(*state_, path, target) != kErrNone) return kErrPathNotFound;
  if (target.exists) return kErrAccessDenied;
  if (!IsCreatableName(target.hostName)) return kErrPathNotFound;
  if (mkdirat(target.dir.get(), target.hostName.c_str(), 0777) != 0) {
    // The parent can vanish after Locate found it; a name taken meanwhile (EEXIST) counts as
    // access denied.
    return errno == ENOENT || errno == ENOTDIR ? kErrPathNotFound : kErrAccessDenied;
  }
  return kErrNone;
}

int Machine::RemoveDir(const std::string& path) {
  Target target;
  if (Locate(*state_, path, target) != kErrNone) return kErrPathNotFound;
  if (!target.exists || !S_ISDIR(target.st.st_mode)) return kErrPathNotFound;
  // Asked before the root test, so a root that is some drive's current directory gives 16, not 5.
  if (IsCurrentDir(*state_, target.st)) return kErrCurrentDirectory;
  if (target.isRoot) return kErrAccessDenied;
  // Taken before the unlink, while the name can still be opened.
  Fd held = HoldForRelease(target.dir.get(), target.hostName, target.st);
  if (unlinkat(target.dir.get(), target.hostName.c_str(), AT_REMOVEDIR) != 0) {
    return errno == ENOENT ? kErrPathNotFound : kErrAccessDenied;
  }
  ReleaseLater(std::move(held));
  return kErrNone;
}

}  // namespace dos
