// The received file after its check; see received_copy.h.
#include "check/received_copy.h"

#include "core/check_config.h"
#include "core/check_state.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/run_state.h"
#include "dos/dos.h"

namespace {

bool KeptAfterCheck(const std::string& name) {
  const std::string& ulDir = checkConfig.ulDir;
  const std::string& badDir = checkConfig.badDir;
  // The tests for empty names come first because the drive letters are compared through the first
  // character, as in C: against D:.
  if (rejectReason == RejectNone || ulDir.empty() || badDir.empty() || ulDir[0] != badDir[0]) {
    return false;
  }
  // A rejected file still found here was not moved, and deleting it would take it from the
  // caller's next run.
  if (dos::KindOf(dos::Current(), ulDir + name) != dos::EntryKind::kFile) return false;
  DebugLogF("%s kept in %s: not moved to %s", name.c_str(), ulDir.c_str(), badDir.c_str());
  return true;
}

}  // namespace

void DisposeOfReceivedCopy(const std::string& name) {
  if (KeptAfterCheck(name)) {
    runState.keptInUlDir = true;
  } else {
    DeleteFile(checkConfig.ulDir + name);
  }
}
