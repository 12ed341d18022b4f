// What a full disk leaves of an upload being filed; see filing_failure.h.
#include "check/filing_failure.h"

#include "check/check_result.h"
#include "check/put_aside.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/leave_run.h"
#include "core/run_state.h"
#include "host/host.h"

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

void PutAsideUnlisted(FilingRecord& record) {
  PutAside(record);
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
