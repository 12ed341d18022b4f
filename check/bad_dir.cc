// Rejected uploads into BADDIR; see bad_dir.h.
#include "check/bad_dir.h"

#include <cctype>

#include "check/bad_dir_copy.h"
#include "check/bad_dir_names.h"
#include "check/fault_point.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "dos/dos.h"

namespace {

bool SameDrive(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && std::toupper(a[0]) == std::toupper(b[0]);
}

}  // namespace

int MoveToBadDir(const std::string& source, const std::string& name, std::string& storedAs) {
  int result = StoreUnderFreeBadDirName(source, name, storedAs);
  if (result != dos::kErrNotSameDevice || !SameDrive(source, checkConfig.badDir)) return result;
  // BADDIR on another file system of the drive: the copy is made whole in
  // the node's directory there, and the source deleted, before it takes its
  // name; a stop in between is finished by the node's next run.
  std::string staged;
  result = StageInBadDir(source, name, staged);
  if (result != dos::kErrNone) return result;
  result = StoreUnderFreeBadDirName(staged, name, storedAs);
  if (result != dos::kErrNone) {
    DebugLogF("%s kept in %s for the next run", name.c_str(), staged.c_str());
    return result;
  }
  FaultPoint(kFaultBadCopyStored);
  RemoveBadDirStage();
  return result;
}
