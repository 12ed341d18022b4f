// The walk over the received files: whatever is no plain file removed, log
// files deleted unchecked, every other file handed to the check, each deleted from the receive
// directory after it unless a rejection could not move it away.
#include <optional>

#include "check/check_result.h"
#include "check/filing_behind.h"
#include "check/received_copy.h"
#include "core/background_work.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/leave_run.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "run/transfer.h"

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

// A protocol may leave directories, links or FIFOs behind: none of them is a
// received file, and none may stay for the next run to trip over.
void RemoveStrays() {
  dos::SweepReport report;
  dos::SweepTree(dos::Current(), checkConfig.ulDir, dos::Sweep::kAllButPlainFiles, report);
  for (const std::string& path : report.strays)
    DebugLogF("removed from receive dir : %s (not a file)", path.c_str());
  for (const std::string& path : report.stuck)
    DebugLogF("cannot remove from receive dir : %s", path.c_str());
}

}  // namespace

void ProcessReceivedFiles() {
  RemoveStrays();
  // Each received file is removed after its check; with pinned 8.3 names the
  // name of the next one cannot move to another file meanwhile.
  dos::PinShortNames(dos::Current(), checkConfig.ulDir);
  dos::Search search;
  dos::FindData found;
  if (!search.First(checkConfig.ulDir + "*.*", dos::kAttrArchive, found)) LeaveRun(true);
  ChangeDir(homeDir);
  DeleteLogFiles();
  do {
    ChangeDir(homeDir);
    DebugLogF("received file         = %s", found.name);
    runState.currentFileName = found.name;
    if (!IsLogFile(runState.currentFileName)) {
      CheckUploadedFile(found.name, found.size, Filing::kBehindNext);
    }
    // An upload still being filed behind the next one deletes its received
    // copy itself, once it is filed.
    if (!FilingBehind(runState.currentFileName)) DisposeOfReceivedCopy(runState.currentFileName);
    rejectReason = RejectNone;
  } while (search.Next(found));
  FinishBackgroundWork();
  if (runState.terminateAfterCheck) EndOfRunCountdown(runState.keptInUlDir);
  // Files kept in the receive directory are offered to the caller's next run.
  LeaveRun(!runState.keptInUlDir);
}
