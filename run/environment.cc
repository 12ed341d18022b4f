/*
 * Copies the node's environment into the run state once, so that the check for the two required
 * values works on that copy and has to come after the reading.
 */
#include "run/environment.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/debug_log.h"
#include "core/leave_run.h"
#include "core/run_state.h"

namespace {

// A variable set to the empty text counts as not set, as on DOS, where
// "SET NAME=" removes it.
std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  // Copied at once, because a later change to the environment may invalidate the pointer.
  return std::string(value);
}

std::optional<std::string> UpperVariable(const char* name) {
  std::optional<std::string> value = Variable(name);
  if (value) {
    // toupper is undefined for negative values, which a plain char above 127 can have.
    for (char& c : *value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return value;
}

}  // namespace

void ReadEnvironment() {
  runState.port = Variable("PBPORT");
  runState.node = Variable("PBNODE");
  runState.hostDir = Variable("PROBOARD");
  runState.protocolLog = UpperVariable("DSZLOG");
  runState.protocolLog2 = UpperVariable("CEXYZ.LOG");
}

void RefuseMissingEnvironment() {
  // PBPORT may be absent without ending the run.
  if (runState.node && runState.hostDir) return;
  DebugLog(" ");
  if (!runState.node) DebugLog("environment variable PBNODE is not set");
  if (!runState.hostDir) DebugLog("environment variable PROBOARD is not set");
  LeaveRun(false);
}
