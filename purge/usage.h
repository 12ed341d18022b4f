// PURG_SIV's own options beside the DOS arguments: a request for the usage
// (the DOS habit "/?" and the Unix ones) or the version, and options it does
// not know. None of them deletes anything or asks the question.
#pragma once

#include <string>

enum class UsageRequest {
  kNone,     // only DOS arguments: go on and delete
  kHelp,     // "/?", "-?", "-h", "--help"
  kVersion,  // "--version"
  kUnknown,  // an option beginning with "-" that the tool does not know
};

// Looks at every argument first, so that a request for help anywhere on the
// line wins over the directory beside it. `unknown` names the first unknown
// option.
UsageRequest FindUsageRequest(int argc, char** argv, std::string& unknown);

// The usage text and the version line, both for standard output.
extern const char kPurgeUsage[];
extern const char kPurgeVersion[];
