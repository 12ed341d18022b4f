// Virus scanning: a scanner is any program the sysop names, and its exit code
// is the verdict. The scanner line is built here, not by RunExternal, so a
// scan writes none of the program-run debug lines.
#include "check/virus_scan.h"

#include "check/bad_dir.h"
#include "check/check_result.h"
#include "check/current_check.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/status_screen.h"
#include "dos/dos.h"
#include "host/host.h"
#include "support/external.h"

int RunScanner(const std::string& program, const std::string& parameters) {
  std::string line = "*Q*Z*X " + program + " " + checkConfig.testDir + "*.*  " + parameters;
  HostMenuFunction(7, line.c_str());
  return HostRunResult();
}

namespace {

// One pass with its bar at `row`.
void ScanPass(const std::string& program, const std::string& parameters, int row) {
  if (RunScanner(program, parameters) == 0) {
    DrawStageBar(row, 0x7A);
    return;
  }
  DrawStageBar(row, 0x7C);
  HostSetColor(0x7C);
  HostGotoXY(4, 22);
  HostPrintf("%s", MSG_VIRUS);
  HostSetColor(0x7F);
  HandleVirusFound();
}

}  // namespace

void ScanForViruses() {
  ScanPass(checkConfig.scanner1, checkConfig.scan1Para, 13);
  if (!checkConfig.scanner2.empty() && rejectReason == RejectNone) {
    ScanPass(checkConfig.scanner2, checkConfig.scan2Para, 15);
  }
}

void HandleVirusFound() {
  const std::string& name = currentCheck.receivedName;
  DebugLogF("File %s contains a virus !!", name.c_str());
  DebugLogF("moving %s to %s", name.c_str(), checkConfig.badDir.c_str());
  std::string source = checkConfig.ulDir + name;
  ChangeDir(homeDir);
  std::string storedAs;
  MoveToBadDir(source, name, storedAs);
  RunExternal("PURG_SIV.EXE", checkConfig.testDir + " /p /n /v");
  HostShowScreen("SIV_VIR");
  rejectReason = RejectVirus;
}
