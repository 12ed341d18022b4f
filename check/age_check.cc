// The age check: one file in the test directory dated before MAXAGE rejects
// the whole upload. Packed DOS dates compare as numbers because the year sits
// in the top bits.
#include "check/age_check.h"

#include <cstdio>

#include "check/bad_dir.h"
#include "check/check_result.h"
#include "check/current_check.h"
#include "config/definitions.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "host/host.h"
#include "support/external.h"

const char* FormatDosDate(uint16_t date) {
  static char text[16];
  long day = date & 0x1F;
  long month = (date >> 5) & 0x0F;
  long year = (date >> 9) + 1980;
  if (checkConfig.debug) DebugLogF("binary data (date)    = %ld %ld %ld", day, month, year);
  std::snprintf(text, sizeof text, "%02ld.%02ld.%02ld", day, month, year);
  return text;
}

bool IsTooOld() {
  dos::Search search;
  // Without the debug log of every file, only a file dated too early needs
  // its attributes read (a hidden or system file does not count).
  if (!checkConfig.debug) {
    search.KeepOnly([](const dos::FindData& file) {
      return static_cast<int32_t>(file.date) < checkConfig.maxAge;
    });
  }
  dos::FindData found;
  for (bool more = search.First(checkConfig.testDir + "*.*", 0, found); more;
       more = search.Next(found)) {
    if (checkConfig.debug) {
      DebugLog(found.name);
      const char* text = FormatDosDate(found.date);
      DebugLogF("fileinfo              = %u %s", static_cast<unsigned>(found.date), text);
    }
    if (static_cast<int32_t>(found.date) < checkConfig.maxAge) return true;
  }
  return false;
}

namespace {

std::string PurgeParameters() { return checkConfig.testDir + " /p /n /v"; }

// Another drive: the upload is packed again from its unpacked copy in BADDIR.
void RecreateInBadDir(const std::string& destination) {
  const PackerDef& packer = currentCheck.packer;
  std::string parameters = packer.packParams;
  if (ReplaceFirst(parameters, "*a", destination) == std::string::npos) {
    parameters += " " + destination + " " + checkConfig.testDir + "????????.???";
  }
  RunExternal(packer.packProgram, parameters);
}

}  // namespace

void HandleTooOld() {
  HostSetColor(0x7C);
  HostGotoXY(4, 22);
  HostPrintf("%s ", MSG_TOO_OLD);
  HostSetColor(0x7F);
  HostPrintf("%s ", checkConfig.maxAgeText.c_str());
  HostSetColor(0x7C);
  HostPrintf("!! ");
  HostSetColor(0x7F);
  HostPrintf("%s", MSG_PRESS_ANY_KEY);
  if (!runState.terminateAfterCheck) {
    HostWaitKey();
  } else {
    HostPause(5000);
  }

  std::string source = checkConfig.ulDir + currentCheck.receivedName;
  std::string destination = checkConfig.badDir + FreeBadDirName(currentCheck.receivedName);
  if (!source.empty() && !destination.empty() && source[0] == destination[0]) {
    std::string storedAs;
    int result = MoveToBadDir(source, currentCheck.receivedName, storedAs);
    destination = checkConfig.badDir + storedAs;
    if (result == 0) {
      DebugLogF("renaming %s to %s successfull", source.c_str(), destination.c_str());
    } else {
      DebugLogF("renaming %s to %s failed", source.c_str(), destination.c_str());
      DebugLogF("error code = %d", result);
    }
    RunExternal("PURG_SIV.EXE", PurgeParameters());
  } else {
    RecreateInBadDir(destination);
    DeleteFile(source);
  }
  rejectReason = RejectTooOld;
}
