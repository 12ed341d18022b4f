// A module setting for the configuration tests: the scenario host bound, the
// run state that start-up fills before LoadConfig, and LoadConfig run with the
// exit service caught.
#pragma once

#include <string>
#include <vector>

#include "config/config_file.h"
#include "core/check_config.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/host.h"
#include "host/scripted/scenario.h"

namespace config_test {

class ConfigSetting {
 public:
  // Node 2, PBPORT 1, 19200 baud, the caller "John Doe".
  ConfigSetting() {
    ResetModuleState();
    runState.port = "1";
    runState.node = "2";
    runState.hostDir = "C:\\PB";
    homeDir = "\\UPSIEVE";
    s.host.baudRate = 19200;
    s.host.Bind();
  }

  scripted::Scenario s;
  // Set when the last call left the run through the exit service.
  bool left = false;
  bool callerGone = false;

  // Writes UPSIEVE.CFG and loads it; true when LoadConfig returned.
  bool Load(const std::string& text) {
    s.WriteConfig(text);
    return Call([] { LoadConfig(); });
  }

  // Runs a piece of module code; true when it returned, false when it left
  // through the exit service.
  template <typename F>
  bool Call(F code) {
    left = callerGone = false;
    try {
      code();
      return true;
    } catch (const ModuleExit& exit) {
      left = true;
      callerGone = exit.callerGone;
      return false;
    }
  }
};

// The entries of a list joined by "|".
inline std::string Joined(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& entry : list) text += (text.empty() ? "" : "|") + entry;
  return text;
}

}  // namespace config_test
