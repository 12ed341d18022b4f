// The archive test: the packer chosen by extension unpacks the upload into the
// test directory, and its exit code alone tells a sound archive from a broken one.
#include "check/archive_check.h"

#include "check/bad_dir.h"
#include "check/check_result.h"
#include "check/current_check.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/run_state.h"
#include "core/status_screen.h"
#include "dos/dos.h"
#include "host/host.h"
#include "support/external.h"

bool FindUploadPacker() {
  for (const PackerDef& packer : packerTable) {
    if (checkConfig.debug) {
      DebugLogF("extension compare     : %s - %s", currentCheck.extension.c_str(),
                packer.ext.c_str());
    }
    if (currentCheck.extension.find(packer.ext) != std::string::npos) {
      currentCheck.packer = packer;
      return true;
    }
  }
  return false;
}

int UnpackUpload() {
  const PackerDef& packer = currentCheck.packer;
  std::string parameters = packer.unpackParams + " " + checkConfig.ulDir + currentCheck.baseName +
                           currentCheck.extension + " " + checkConfig.testDir;
  return RunExternal(packer.unpackProgram, parameters);
}

void HandleCannotUnpack() {
  const std::string& name = currentCheck.receivedName;
  bool terminate = runState.terminateAfterCheck;
  DebugLogF("File %s cannot be decompressed %d", name.c_str(), terminate ? 1 : 0);
  std::string source = checkConfig.ulDir + name;
  const std::string& destination = checkConfig.badDir;

  DrawStageBar(11, 0x7C);
  HostSetColor(0x7C);
  HostGotoXY(4, 22);
  HostPrintf("%s", MSG_CANNOT_DECOMPRESS);
  HostSetColor(0x7F);
  if (!terminate) {
    HostPrintf("%s ", MSG_PRESS_ANY_KEY);
    HostWaitKey();
  } else {
    HostSetColor(0x7C);
    HostPrintf(" %s...", MSG_WAIT);
    HostPause(1000);
    HostSetColor(0x0F);
  }
  // A rename cannot move a file to another drive; the caller then deletes it.
  if (!source.empty() && !destination.empty() && source[0] == destination[0]) {
    std::string storedAs;
    MoveToBadDir(source, name, storedAs);
  }
  DebugLogF("%s moved to %s", name.c_str(), checkConfig.badDir.c_str());
  rejectReason = RejectCannotUnpack;
}
