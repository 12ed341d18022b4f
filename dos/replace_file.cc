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

// An entry located on a machine: the open directory that holds it and its host
// name (the last part in upper case when it is missing).
struct Located {
  int drive = -1;
  Fd dir;
  std::string hostName;
};

int LocateEntry(const Machine& machine, const std::string& path, Located& out) {
  const Machine::State& state = StateOf(machine);
  DosPath parsed;
  if (path.empty() || !ParsePath(state, path, parsed) || parsed.parts.empty())
    return kErrPathNotFound;
  out.drive = parsed.drive;
  out.dir = OpenDosDir(state.drives[parsed.drive], parsed.Parent());
  if (!out.dir.ok()) return kErrPathNotFound;
  Entry entry;
  bool found = StepEntry(out.dir.get(), parsed, parsed.parts.size() - 1, entry);
  // A new entry takes the name as DOS shows it.
  out.hostName = found ? entry.hostName : ToUpper(parsed.parts.back());
  return kErrNone;
}

}  // namespace

int ReplaceFile(Machine& machine, const std::string& from, const std::string& to,
                DirectoryFlush flush) {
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
  if (flush == DirectoryFlush::kByCaller) return kErrNone;
  // The rename itself reaches the disk with the directory; a flush that
  // fails leaves it in place but not surely on the disk, which is no success.
  return fsync(target.dir.get()) == 0 ? kErrNone : kErrWriteFault;
}

}  // namespace dos
