// A host program started for the program runner and waited for: standard
// input, output and error as the host says, the working directory, the drive
// map for DOS-aware programs, its own process group (or session), resource
// limits, and a time limit that kills the whole group.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What one program may use. 0 is no limit.
struct ProgramLimits {
  int cpuSeconds = 0;        // processor time (RLIMIT_CPU)
  uint64_t memoryBytes = 0;  // address space (RLIMIT_AS)
  uint64_t fileBytes = 0;    // size of any one file it writes (RLIMIT_FSIZE)
  // Growth of the directories named on its line while it runs: an unpack
  // beyond these is stopped.
  uint64_t unpackedBytes = 0;
  uint64_t unpackedEntries = 0;
  int unpackedDepth = 0;  // directory levels below a named directory
};

struct RunOptions {
  int inputFd = -1;          // the child's standard input; -1 gives /dev/null
  int outputFd = -1;         // its standard output and error; -1 gives /dev/null
  int errorFd = -1;          // its standard error when not outputFd's; -1: as outputFd
  int timeLimitSeconds = 0;  // 0: no limit; else the process group is killed
  int logFd = -1;            // the runner's own notes (what ran, why not); -1 none
  // True when inputFd is the caller's terminal: the child's process group is
  // made its foreground group for the run.
  bool foregroundTerminal = false;
  // When set, waits for the started child in place of the runner's own wait
  // (a transfer relays the caller's line meanwhile): false when it could
  // not be waited for, else its wait status in `status`.
  std::function<bool(pid_t pid, int& status)> waitForChild;
  // A session of its own, so it has no controlling terminal and cannot open
  // the caller's line through /dev/tty.
  bool ownSession = false;
  // Standard output and error go through a pipe into logFd, line by line
  // with control bytes escaped (outputFd and errorFd are then not used).
  bool outputToLog = false;
  // Standard error alone goes that way (errorFd is then not used).
  bool errorToLog = false;
  ProgramLimits limits;
};

// Results that are not a program's exit code.
enum : int {
  kRunNotStarted = 127,  // unknown program, bad line, exec failed
  kRunKilledBase = 128,  // 128 + signal number when the child was killed
};

// A line made ready to run.
struct PreparedProgram {
  std::vector<std::string> argv;  // host program and arguments
  std::string input;              // host path for standard input, empty: none
  std::string output;             // host path for standard output, empty: none
  bool append = false;
  std::string workDir;  // host directory of the current DOS directory
  bool dosProgram = false;
  std::string driveMap;  // for UPSIEVE_DRIVES when dosProgram
  // Host directories named among its words, watched for the unpack limits.
  std::vector<std::string> watchedDirs;
  std::string error;  // why it cannot run; empty when it can
};

// Runs a prepared program and waits for it; its exit status, or one of the
// results above.
int RunPreparedProgram(const PreparedProgram& program, const RunOptions& options);
