// What a full disk leaves of an upload being filed; see filing_failure.h.
#include "check/filing_failure.h"

#include "check/cannot_file_notice.h"
#include "check/check_result.h"
#include "check/put_aside.h"
#include "core/background_work.h"
#include "core/debug_log.h"
#include "core/leave_run.h"

void PutAsideUnlisted(FilingRecord& record) {
  PutAside(record);
  // FinishRecordedFiling sets this back to RejectNone when the upload put aside came from a
  // recovery.
  rejectReason = RejectRepackFailed;
}

bool KeepForRecovery(const FilingRecord& record, const std::string& why) {
  // A failed append clears `stored` even though older whole copies may remain in the file.
  if (!record.stored) {
    DebugLogF("%s: %s, the filing record is behind, filing goes on", record.filedName.c_str(),
              why.c_str());
    return false;
  }
  DebugLogF("%s: %s, kept for the next run", record.filedName.c_str(), why.c_str());
  // Neither this throw nor LeaveRun below may come back to the caller: EndFiling, for one, would
  // go on to RemoveFilingRecord and lose what the recovery reads.
  if (OnBackgroundWorker()) throw KeptForNextRun{};
  ShowCannotFile();
  LeaveRun(/*deleteMarker=*/false);
}
