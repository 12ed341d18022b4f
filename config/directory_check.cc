// After loading: the notes LoadConfig kept for the log, and the refusal to run
// without a receive or test directory. Later steps empty both directories, and
// an empty one would name the home directory itself. Nor does a run start when
// the move, bad or host directory is not there: its uploads would have nowhere
// to go and be lost after the transfer.
#include "config/config_file.h"
#include "config/startup_config_steps.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/leave_run.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "host/host.h"

namespace {

bool IsDirectory(std::string dir) {
  bool driveRoot = dir.size() == 3 && dir[1] == ':';
  if (dir.size() > 1 && dir.back() == '\\' && !driveRoot) dir.pop_back();
  return dos::KindOf(dos::Current(), dir) == dos::EntryKind::kDirectory;
}

// An empty MOVEDIR or BADDIR names the current directory and is taken as it is.
bool IsMissing(const char* what, const std::string& dir) {
  if (dir.empty() || IsDirectory(dir)) return false;
  DebugLogF("%s %s is no directory, upload refused", what, dir.c_str());
  return true;
}

}  // namespace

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
  if (IsMissing("MOVEDIR", checkConfig.moveDir)) missing = true;
  if (IsMissing("BADDIR", checkConfig.badDir)) missing = true;
  if (IsMissing("PROBOARD", runState.hostDir.value_or(""))) missing = true;
  if (!missing) return;
  HostPrintf("\n\n%s!! \n", MSG_INFORM_SYSOP);
  HostPrintf("\x07[\x03RETURN\x07] %s...", MSG_TO_CONTINUE);
  HostWaitKey();
  LeaveRun(/*deleteMarker=*/false);
}
