// The spine of one run: start-up in its fixed order, then on by run mode.
#include "run/startup.h"

#include <cstring>
#include <string>

#include "check/bad_dir_copy.h"
#include "check/filing_steps.h"
#include "check/pack_dir.h"
#include "config/config_file.h"
#include "config/startup_config_steps.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/run_state.h"
#include "host/host.h"
#include "run/environment.h"
#include "run/node_run_lock.h"
#include "run/startup_steps.h"

namespace {

// The caller's name; the host's field need not hold a terminator.
std::string CallerName() {
  const UserRecord& user = HostUser();
  return std::string(user.name, strnlen(user.name, sizeof user.name));
}

}  // namespace

void RunModule(int argc, char** argv) {
  ReadEnvironment();
  if (argc > 1 && argv[1] != nullptr) runState.startArgument = argv[1];
  SetHomeDir();
  LoadConfig();
  RefuseMissingEnvironment();
  // Held until the run unwinds back to the entry, whichever way it leaves.
  NodeRunLock nodeLock;
  HoldNodeForRun(nodeLock);
  // The uploads of the run share the node's pack directory; it goes before
  // the lock does.
  PackDirOfRun packDir;
  DebugLog(" ");
  DebugLogF("UPSIEVE %s started by %s on node %s", kModuleVersion, CallerName().c_str(),
            NodeText().c_str());
  ApplyDirectoryOverride(argc, argv);
  RefuseMissingDirectories();
  WriteSettingsDump();
  // A stopped run's copy into BADDIR first: whether its upload is still
  // to be rejected rests on the receive directory as the stop left it.
  FinishBadDirCopy();
  // A stopped run's half-filed upload is finished before anything else.
  FinishRecordedFiling();
  DecideRunMode();
  WriteStartupDetailLines();
  ContinueByRunMode();
}
