#include "core/leave_run.h"

#include "core/background_work.h"
#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/host.h"

void LeaveRun(bool deleteMarker) {
  // An upload still being filed is finished before the run ends.
  FinishBackgroundWork();
  ChangeDir(homeDir);
  if (deleteMarker && !runState.busyMarkerPath.empty()) DeleteFile(runState.busyMarkerPath);
  HostExit();
}
