// Outside programs run by the host: the module hands it a menu line through
// function 7 and takes the program's exit code from the host afterwards.
#include "support/external.h"

#include "core/check_config.h"
#include "core/debug_log.h"
#include "host/host.h"

int RunExternal(const std::string& program, const std::string& parameters) {
  if (checkConfig.debug) {
    DebugLogF("ext. call    name     = %s", program.c_str());
    DebugLogF("ext. call    para     = %s", parameters.c_str());
  }
  // The host's flags, then the program and its parameters; the line is passed
  // whole, however long it is.
  std::string menuLine = "*Q*Z*X " + program + " " + parameters;
  if (checkConfig.debug) DebugLogF("ext. call menuline    = %s", menuLine.c_str());
  HostMenuFunction(7, menuLine.c_str());
  return HostRunResult();
}
