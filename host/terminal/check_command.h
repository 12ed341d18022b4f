// bbshost check: reads everything a run reads, the way the run reads it, and
// says for each item whether it is sound or what is wrong and how to mend it,
// one line each: "OK    ...", "WARN  ..." (a run goes on) or "FAIL  ...".
// It also runs each unpacker of UPSIEVE.CFG on a small archive it should
// take, and each scanner on a clean file and on the test signature's sample.
#pragma once

#include <iosfwd>
#include <string>

struct CheckRequest {
  std::string settingsPath;
  std::string modulePath;  // whose reading of UPSIEVE.CFG is used
  std::string shareDir;    // the shipped sample archives and scan files
  int firstNode = 1;       // the nodes whose directories are checked
  int lastNode = 1;
  // The nodes are those of the settings' [nodes] range (first to last), the
  // ones --node auto hands out, rather than firstNode to lastNode.
  bool nodesFromSettings = false;
  // Only what a run needs before its caller starts, and no program is run:
  // the check a run makes of itself.
  bool beforeRun = false;
};

// 0 when every item is sound, 1 when not.
int RunCheck(const CheckRequest& request, std::ostream& out);

// The first item that would make a run fail, as its one line (without the
// "FAIL  " mark); empty when a run can start.
std::string FirstRunProblem(const CheckRequest& request);
