// The node's copy directory in BADDIR; see bad_dir_copy.h.
#include "check/bad_dir_copy.h"

#include <optional>
#include <vector>

#include "check/bad_dir_names.h"
#include "check/current_check.h"
#include "check/fault_point.h"
#include "check/flushed_copy.h"
#include "check/put_aside_source.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/run_state.h"
#include "dos/dos.h"

namespace {

// The name a copy is written under until it is whole.
constexpr const char* kPartialName = "~SIVTMP.$$$";

std::string StageDirPath() {
  std::string node = NodeText();
  return checkConfig.badDir + "~SIVBAD." + (node.empty() ? std::string("$$$") : node);
}

std::string InStage(const std::string& name) { return StageDirPath() + "\\" + name; }

// The node's directory, made when missing; an older build's copy file of
// that name (never whole as far as anyone knows) goes first.
bool PrepareStage() {
  const std::string dir = StageDirPath();
  dos::EntryKind kind = dos::KindOf(dos::Current(), dir);
  if (kind == dos::EntryKind::kFile) {
    DeleteFile(dir);
    kind = dos::KindOf(dos::Current(), dir);
  }
  if (kind == dos::EntryKind::kDirectory) return true;
  return kind == dos::EntryKind::kMissing && dos::Current().MakeDir(dir) == dos::kErrNone;
}

std::vector<std::string> StagedNames() {
  std::vector<std::string> names;
  dos::Search search;
  dos::FindData found;
  for (bool more = search.First(InStage("*.*"), dos::kAttrHidden | dos::kAttrSystem, found); more;
       more = search.Next(found)) {
    names.push_back(found.name);
  }
  return names;
}

// A whole copy of `name`: moved to BADDIR when the file it was made from is
// gone; that is the received file of its name, unless a stopped put-aside
// was copying a file of MOVEDIR or ULDIR there, which then does it again.
void FinishStaged(const std::string& name) {
  const std::string copy = InStage(name);
  std::optional<bool> asideThere = PutAsideSourceThere(name);
  if (asideThere.value_or(DosFileExists(checkConfig.ulDir + name))) {
    DeleteFile(copy);
    DebugLogF("copy of %s in %s deleted, the file it was made from is still there", name.c_str(),
              StageDirPath().c_str());
    return;
  }
  std::string storedAs;
  if (StoreUnderFreeBadDirName(copy, name, storedAs) != dos::kErrNone) {
    DebugLogF("%s kept in %s", name.c_str(), StageDirPath().c_str());
    return;
  }
  DebugLogF("%s moved to %s", name.c_str(), checkConfig.badDir.c_str());
}

// Undoes a copy that failed before the source was deleted.
int Abandon(const std::string& path, int error) {
  DeleteFile(path);
  RemoveBadDirStage();
  return error;
}

}  // namespace

int StageInBadDir(const std::string& source, const std::string& name, std::string& staged) {
  // A copy a failed move left behind goes on before this one.
  FinishBadDirCopy();
  if (!PrepareStage()) {
    DebugLogF("cannot make %s", StageDirPath().c_str());
    return dos::kErrAccessDenied;
  }
  const std::string partial = InStage(kPartialName);
  const std::string whole = InStage(name);
  if (!CopyFlushed(source, partial)) {
    DebugLogF("%s not copied to %s", source.c_str(), partial.c_str());
    return Abandon(partial, dos::kErrWriteFault);
  }
  FaultPoint(kFaultBadCopyWritten);
  int result = dos::Current().Rename(partial, whole);
  if (result != dos::kErrNone) return Abandon(partial, result);
  if (dos::Current().FlushDirectoryOf(whole) != dos::kErrNone) {
    DebugLogF("%s not flushed to the disk in %s", name.c_str(), StageDirPath().c_str());
    return Abandon(whole, dos::kErrWriteFault);
  }
  FaultPoint(kFaultBadCopyWhole);
  if (DeleteFile(source) != dos::kErrNone) return Abandon(whole, dos::kErrAccessDenied);
  // A delete lost to a power loss brings the source back beside the whole
  // copy, which the next run then deletes: the upload is rejected again.
  if (dos::Current().FlushDirectoryOf(source) != dos::kErrNone) {
    DebugLogF("delete of %s not flushed to the disk", source.c_str());
  }
  FaultPoint(kFaultBadCopySourceGone);
  staged = whole;
  return dos::kErrNone;
}

void RemoveBadDirStage() {
  const std::string dir = StageDirPath();
  if (dos::KindOf(dos::Current(), dir) != dos::EntryKind::kDirectory) return;
  if (dos::Current().RemoveDir(dir) != dos::kErrNone) DebugLogF("cannot remove %s", dir.c_str());
}

void FinishBadDirCopy() {
  if (checkConfig.badDir.empty()) return;
  const std::string dir = StageDirPath();
  dos::EntryKind kind = dos::KindOf(dos::Current(), dir);
  if (kind == dos::EntryKind::kFile) {
    // An older build's copy under the node's name, whole or not.
    DeleteFile(dir);
    DebugLogF("partial copy %s deleted", dir.c_str());
    return;
  }
  if (kind != dos::EntryKind::kDirectory) return;
  for (const std::string& name : StagedNames()) {
    if (name == kPartialName) {
      DeleteFile(InStage(name));
      DebugLogF("partial copy %s deleted", InStage(name).c_str());
    } else {
      FinishStaged(name);
    }
  }
  RemoveBadDirStage();
}
