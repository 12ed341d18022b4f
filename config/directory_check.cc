// After loading: the notes LoadConfig kept for the log, and the refusal to run
// without a receive or test directory. Later steps empty both directories, and
// an empty one would name the home directory itself.
#include "config/check_config.h"
#include "config/config_file.h"
#include "host/host.h"
#include "run/catalogue.h"
#include "run/leave_run.h"
#include "run/startup_steps.h"
#include "support/debug_log.h"

void RefuseMissingDirectories() {
  WriteConfigNotes();
  bool missing = false;
  if (checkConfig.ulDir.empty()) {
    DebugLog("ULDIR missing in UPSIEVE.CFG, upload refused");
    missing = true;
  }
  if (checkConfig.testDir.empty()) {
    DebugLog("TESTDIR missing in UPSIEVE.CFG, upload refused");
    missing = true;
  }
  if (!missing) return;
  HostPrintf("\n\n%s!! \n", MSG_INFORM_SYSOP);
  HostPrintf("\x07[\x03RETURN\x07] %s...", MSG_TO_CONTINUE);
  HostWaitKey();
  LeaveRun(/*deleteMarker=*/false);
}
