// The module setting every fuzz target runs in: the scripted host on drive C:
// in a temporary tree (home C:\UPSIEVE, host directory C:\PB, node 1), made
// once per process and put back into shape before each input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/host.h"
#include "host/scripted/scenario.h"

namespace fuzz {

inline scripted::Scenario& Setting() {
  static scripted::Scenario* setting = new scripted::Scenario();
  return *setting;
}

// A fresh run: module state reset, the host's records emptied, the caller
// back on the line, the home directory current.
inline scripted::Scenario& FreshRun() {
  scripted::Scenario& s = Setting();
  ResetModuleState();
  runState.node = "1";
  runState.port = "1";
  runState.hostDir = "C:\\PB";
  homeDir = "\\UPSIEVE";
  s.host.output.clear();
  s.host.runs.clear();
  s.host.pauses.clear();
  s.host.inputs.clear();
  s.host.keys_.clear();
  s.host.lines_.clear();
  s.host.answers_.clear();
  s.host.emptyPolls_ = 0;
  s.host.callerGone = false;
  s.host.screen.Clear();
  s.host.Bind();
  s.host.machine().ChangeDir("C:\\UPSIEVE");
  return s;
}

// Runs module code that may leave through the exit service; true when it
// returned.
template <typename F>
bool Call(F code) {
  try {
    code();
    return true;
  } catch (const ModuleExit&) {
    return false;
  }
}

// A broken promise of the code under test: reported, and the input kept by
// the fuzzer as a crash.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

inline std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
