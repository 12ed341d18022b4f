// The module state: every value the module keeps from one call to the next,
// in one struct with one owner. The entry puts all of it back to its start
// values, so a host that calls the module twice in one process gets a second
// run as clean as the first. The code reaches the members by the names their
// headers declare (runState, checkConfig, currentCheck, homeDir ...).
#pragma once

#include <string>
#include <vector>

#include "core/check_config.h"
#include "core/check_state.h"
#include "core/run_state.h"

struct ModuleState {
  RunState run;
  CheckConfig config;
  std::vector<ProtocolDef> protocols;
  std::vector<PackerDef> packers;
  // Log lines about the configuration that loading found but could not write
  // yet (nothing is logged before the start-up lines).
  std::vector<std::string> configNotes;
  CheckState check;
  std::string homeDir;
  bool operator==(const ModuleState&) const = default;
};

extern ModuleState moduleState;

// "\" followed by the current directory of the current drive at start.
extern std::string& homeDir;

// Puts every module-wide value back to its start value (the entry and tests).
void ResetModuleState();
