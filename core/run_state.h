// The state of one run, shared by the pieces of run control.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class RunMode { Normal, ContinueUpload, CheckOnly, Delete };

struct RunState {
  std::optional<std::string> port;          // PBPORT
  std::optional<std::string> node;          // PBNODE
  std::optional<std::string> hostDir;       // PROBOARD
  std::optional<std::string> protocolLog;   // DSZLOG, upper case
  std::optional<std::string> protocolLog2;  // "CEXYZ.LOG", upper case
  std::string busyMarkerPath;
  std::string descFilePath;
  RunMode runMode = RunMode::Normal;
  bool terminateAfterCheck = false;
  std::string protocolProgram;
  std::string protocolParams;
  std::string currentFileName;
  char lastKey = 0;
  std::string startArgument;            // the first argument of the entry, when given
  std::vector<std::string> filedNames;  // the names filed in MOVEDIR in this run
  bool keptInUlDir = false;             // a rejected file stayed in ULDIR for the caller's next run
  bool operator==(const RunState&) const = default;
};

// A member of the module state (core/module_state.h).
extern RunState& runState;

// The node text, empty when PBNODE is not set.
inline std::string NodeText() { return runState.node.value_or(""); }
