// What a full disk leaves of an upload being filed; see filing_failure.h.
#include "check/filing_failure.h"

#include "check/bad_dir.h"
#include "check/check_result.h"
#include "check/current_check.h"
#include "check/repack.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/leave_run.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "host/host.h"

namespace {

bool SameDrive(const std::string& one, const std::string& other) {
  return !one.empty() && !other.empty() && one[0] == other[0];
}

// Moves a file of MOVEDIR into BADDIR; false when it stays.
bool MoveFiledToBadDir(const std::string& name) {
  std::string source = checkConfig.moveDir + name;
  std::string storedAs;
  if (!SameDrive(source, checkConfig.badDir) ||
      MoveToBadDir(source, name, storedAs) != dos::kErrNone) {
    DebugLogF("%s kept in %s unlisted", name.c_str(), checkConfig.moveDir.c_str());
    return false;
  }
  DebugLogF("%s moved to %s", name.c_str(), checkConfig.badDir.c_str());
  return true;
}

}  // namespace

void ShowCannotFile() {
  HostSetColor(0x7C);
  HostGotoXY(4, 22);
  HostPrintf("%s", MSG_DISK_FULL);
  HostSetColor(0x7F);
  HostGotoXY(4, 23);
  HostPrintf("%s ", MSG_INFORM_SYSOP);
  if (!runState.terminateAfterCheck) {
    HostPrintf("%s ", MSG_PRESS_ANY_KEY);
    HostWaitKey();
  } else {
    HostPrintf("%s...", MSG_WAIT);
    HostPause(1000);
  }
  HostSetColor(0x0F);
}

void PutAsideUnlisted(const FilingRecord& record) {
  DebugLogF("%s not listed, put aside", record.filedName.c_str());
  ShowCannotFile();
  if (record.unchecked) {
    MoveFiledToBadDir(record.filedName);
  } else if (MoveUnfiledToBadDir() || SameDrive(checkConfig.ulDir, checkConfig.badDir)) {
    // The received file is in BADDIR, or kept in ULDIR for the next run.
    DeleteFile(checkConfig.moveDir + record.filedName);
  } else {
    // The received copy is deleted after the check: the archive is all there is.
    MoveFiledToBadDir(record.filedName);
  }
  RemoveFilingRecord();
  rejectReason = RejectRepackFailed;
}

bool KeepForRecovery(const FilingRecord& record, const std::string& why) {
  if (!record.stored) {
    DebugLogF("%s: %s, the filing record is behind, filing goes on", record.filedName.c_str(),
              why.c_str());
    return false;
  }
  DebugLogF("%s: %s, kept for the next run", record.filedName.c_str(), why.c_str());
  ShowCannotFile();
  LeaveRun(/*deleteMarker=*/false);
}
