#include "core/leave_run.h"

#include "core/file_utils.h"
#include "core/run_state.h"
#include "host/host.h"
#include "run/busy_marker.h"

void LeaveRun(bool deleteMarker) {
  ChangeDir(homeDir);
  if (deleteMarker && !runState.busyMarkerPath.empty()) DeleteBusyMarker(runState.busyMarkerPath);
  HostExit();
}
