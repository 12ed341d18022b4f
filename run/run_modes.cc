// Start-up from the busy marker on: the run mode decided, the receive
// directory and the description file prepared, then on by run mode.
#include <cstring>

#include "core/check_config.h"
#include "core/file_utils.h"
#include "core/leave_run.h"
#include "core/path_names.h"
#include "core/run_state.h"
#include "host/host.h"
#include "run/busy_marker.h"
#include "run/dialogue.h"
#include "run/startup_steps.h"
#include "run/transfer.h"

void DecideRunMode() {
  runState.busyMarkerPath = JoinPath(runState.hostDir.value_or(""), "SIV_BUSY." + NodeText());
  std::optional<std::string> markerCaller = BusyMarkerCaller(runState.busyMarkerPath);
  if (HasOwnBusyMarker(runState.busyMarkerPath)) {
    ShowRecoveryMenu();
  } else {
    runState.runMode = RunMode::Normal;
    // A local caller's files already in the receive directory are checked.
    if (HostBaudRate() != 0) {
      if (markerCaller && !markerCaller->empty()) PutAsideInterruptedUpload(*markerCaller);
      DeleteAllFiles(checkConfig.ulDir);
    }
    WriteBusyMarker(runState.busyMarkerPath);
  }
  const SystemConfig& system = HostSystem();
  runState.descFilePath =
      std::string(system.directory, strnlen(system.directory, sizeof system.directory)) +
      "SIV_DESC." + NodeText();
  // In CheckOnly mode the descriptions entered before the broken upload are used.
  if (runState.runMode != RunMode::CheckOnly) DeleteFile(runState.descFilePath);
}

void ContinueByRunMode() {
  switch (runState.runMode) {
    case RunMode::CheckOnly:
      ProcessReceivedFiles();
    case RunMode::Normal:
      ShowBanner();
      RunUploadDialogue();
    case RunMode::ContinueUpload:
      RunUploadDialogue();
    case RunMode::Delete:
      break;
  }
  LeaveRun(true);
}
