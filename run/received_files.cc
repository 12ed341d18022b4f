// The walk over the received files: log files deleted unchecked, every other
// file handed to the check, each deleted from the receive directory after it.
#include <optional>

#include "check/check_result.h"
#include "config/check_config.h"
#include "dos/dos.h"
#include "run/leave_run.h"
#include "run/run_state.h"
#include "run/transfer.h"
#include "support/debug_log.h"
#include "support/file_utils.h"

namespace {

constexpr const char* kHostLog = "PROBOARD.LOG";

bool IsLogFile(const std::string& name) {
  auto same = [&](const std::optional<std::string>& log) { return log && *log == name; };
  return name == kHostLog || same(runState.protocolLog) || same(runState.protocolLog2);
}

void DeleteLogFiles() {
  const std::string& ulDir = checkConfig.ulDir;
  const std::string& testDir = checkConfig.testDir;
  DeleteFile(ulDir + kHostLog);
  DeleteFile(testDir + kHostLog);
  if (checkConfig.debug) {
    DebugLog(testDir + kHostLog);
    DebugLogF("delete = %d", DeleteFile(testDir + kHostLog));
  }
  if (runState.protocolLog) DeleteFile(ulDir + *runState.protocolLog);
  if (runState.protocolLog2) DeleteFile(ulDir + *runState.protocolLog2);
}

}  // namespace

void ProcessReceivedFiles() {
  dos::Search search;
  dos::FindData found;
  if (!search.First(checkConfig.ulDir + "*.*", dos::kAttrArchive, found)) LeaveRun(true);
  ChangeDir(homeDir);
  DeleteLogFiles();
  do {
    ChangeDir(homeDir);
    DebugLogF("received file         = %s", found.name);
    runState.currentFileName = found.name;
    if (!IsLogFile(runState.currentFileName)) CheckUploadedFile(found.name, found.size);
    DeleteFile(checkConfig.ulDir + runState.currentFileName);
    rejectReason = RejectNone;
  } while (search.Next(found));
  if (runState.terminateAfterCheck) EndOfRunCountdown();
  LeaveRun(true);
}
