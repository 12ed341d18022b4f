#include "run/leave_run.h"

#include "host/host.h"
#include "run/busy_marker.h"
#include "run/run_state.h"
#include "support/file_utils.h"

void LeaveRun(bool deleteMarker) {
  ChangeDir(homeDir);
  if (deleteMarker && !runState.busyMarkerPath.empty()) DeleteBusyMarker(runState.busyMarkerPath);
  HostExit();
}
