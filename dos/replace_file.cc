// Renaming a file over an existing one in one step, for files that are
// rewritten through a copy beside them. The directories are walked part by
// part as the rest of the layer does, so no link is ever followed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

namespace {

// An entry located through the public face of a machine: the open directory
// that holds it and its host name (the last part as given when it is missing).
struct Located {
  int drive = -1;
  Fd dir;
  std::string hostName;
};

int LocateEntry(const Machine& machine, const std::string& path, Located& out) {
  std::string full = machine.FullPath(path);  // "C:\PART\NAME"
  if (full.size() < 4 || full[1] != ':') return kErrPathNotFound;
  out.drive = full[0] - 'A';
  std::string root = machine.DriveRoot(out.drive);
  if (root.empty()) return kErrPathNotFound;
  std::vector<std::string> parts;
  size_t start = 3;
  for (size_t slash; (slash = full.find('\\', start)) != std::string::npos; start = slash + 1) {
    parts.push_back(full.substr(start, slash - start));
  }
  std::string last = full.substr(start);
  Fd dir = OpenHostDir(root);
  for (const std::string& part : parts) {
    Entry entry;
    if (!dir.ok() || !LookupEntry(dir.get(), part, entry)) return kErrPathNotFound;
    dir = OpenSubdir(dir.get(), entry.hostName);
  }
  if (!dir.ok()) return kErrPathNotFound;
  Entry entry;
  out.hostName = LookupEntry(dir.get(), last, entry) ? entry.hostName : last;
  out.dir = std::move(dir);
  return kErrNone;
}

}  // namespace

int ReplaceFile(Machine& machine, const std::string& from, const std::string& to) {
  Located source;
  Located target;
  if (int error = LocateEntry(machine, from, source)) return error;
  if (int error = LocateEntry(machine, to, target)) return error;
  if (source.drive != target.drive) return kErrNotSameDevice;

  struct stat st {};
  if (!StatEntry(source.dir.get(), source.hostName, st)) return kErrFileNotFound;
  if (!S_ISREG(st.st_mode)) return kErrAccessDenied;
  if (StatEntry(target.dir.get(), target.hostName, st)) {
    // A read-only file is not replaced, as DOS would not delete it.
    if (!S_ISREG(st.st_mode)) return kErrAccessDenied;
    if (AttributesOf(target.dir.get(), target.hostName, st) & kAttrReadOnly)
      return kErrAccessDenied;
  } else if (!IsCreatableName(target.hostName)) {
    return kErrAccessDenied;
  }
  if (renameat(source.dir.get(), source.hostName.c_str(), target.dir.get(),
               target.hostName.c_str()) != 0) {
    return kErrAccessDenied;
  }
  // The rename itself reaches the disk with the directory; a flush that
  // fails leaves it in place but not surely on the disk, which is no success.
  return fsync(target.dir.get()) == 0 ? kErrNone : kErrWriteFault;
}

}  // namespace dos
