/*
 * Runs LeaveRun against a scripted host, once keeping and once deleting the busy marker, then
 * checks the exit, the current directory and the marker file.
 */
#include "core/leave_run.h"

#include <gtest/gtest.h>

#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/host.h"
#include "host/scripted/scenario.h"

namespace {

TEST(LeaveRun, MakesHomeCurrentAndLeavesThroughTheExitService) {
  for (bool deleteMarker : {false, true}) {
    scripted::Scenario s;
    ResetModuleState();
    SetHomeDir();
    s.WriteFile("C:\\PB\\SIV_BUSY.1", "John Doe\r\n");
    runState.busyMarkerPath = "C:\\PB\\SIV_BUSY.1";
    s.MakeDirs("C:\\UP.1");
    // Leaves the home directory first, so the check on the current directory passes only if
    // LeaveRun changed back to it.
    s.host.machine().ChangeDir("C:\\UP.1");
    bool exited = false;
    // The exit service shows up here as a ModuleExit exception, which lets the test go on after a
    // call that never returns.
    try {
      LeaveRun(deleteMarker);
    } catch (const ModuleExit& exit) {
      exited = !exit.callerGone;
    }
    EXPECT_TRUE(exited);
    EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UPSIEVE");
    EXPECT_EQ(s.Exists("C:\\PB\\SIV_BUSY.1"), !deleteMarker);
  }
}

}  // namespace
