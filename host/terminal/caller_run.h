// One run of bbshost: the settings and the caller are read, the DOS machine
// and the module's environment are set up, the module is loaded and called
// on the caller's connection, and the caller's counters are written after it.
#pragma once

#include <string>
#include <vector>

struct CallerRunRequest {
  std::string settingsPath;
  std::string dropFile;  // DOOR32.SYS; empty for a local caller
  bool login = false;    // no drop file: the caller logs in against the user base
  std::string user;      // --local --user
  std::string alias;
  int node = 1;
  bool nodeGiven = false;  // --node given: it overrides the drop file's node
  long baud = -1;          // -1: from the drop file, or 0 for a local caller
  std::string modulePath;
  std::vector<std::string> moduleArguments;
  int inFd = 0;
  int outFd = 1;
};

// 0 after the module returned; else non-zero with the one-line reason in
// `error`.
int RunCaller(const CallerRunRequest& request, std::string& error);
