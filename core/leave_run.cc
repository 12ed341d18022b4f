#include "core/leave_run.h"

#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/host.h"

void LeaveRun(bool deleteMarker) {
  ChangeDir(homeDir);
  if (deleteMarker && !runState.busyMarkerPath.empty()) DeleteFile(runState.busyMarkerPath);
  HostExit();
}
