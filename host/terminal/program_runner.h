// Runs the command lines the module hands to HostMenuFunction 7 as host
// programs, without a shell: the host flags are dropped, the line is split
// like a DOS command line, the program is looked up in the program map (or on
// PATH), every DOS path among the words is translated to its host path, DOS
// wildcards are expanded in DOS order, and the child runs in the host
// directory of the current DOS directory.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dos {
class Machine;
}

// One program of the map: the host command (a program and optional words of
// its own), and whether it is a DOS-aware program of ours that takes its DOS
// arguments untouched and the drive map in UPSIEVE_DRIVES.
struct ProgramEntry {
  std::string command;
  bool dos = false;
};

// DOS program names, upper case, without .EXE/.COM/.BAT, to host programs.
using ProgramMap = std::map<std::string, ProgramEntry>;

struct RunOptions {
  int inputFd = -1;          // the child's standard input; -1 gives /dev/null
  int outputFd = -1;         // its standard output and error; -1 gives /dev/null
  int errorFd = -1;          // its standard error when not outputFd's; -1: as outputFd
  int timeLimitSeconds = 0;  // 0: no limit; else the process group is killed
  int logFd = -1;            // the runner's own notes (what ran, why not); -1 none
  // True when inputFd is the caller's terminal: the child's process group is
  // made its foreground group for the run.
  bool foregroundTerminal = false;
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
  std::string error;     // why it cannot run; empty when it can
};

// Looks a DOS program name ("PKZIP.EXE", "C:\BIN\ARJ.EXE", "rz") up in the map,
// else on PATH; empty when not found.
std::vector<std::string> LookUpProgram(const std::string& program, const ProgramMap& programs,
                                       bool& dosProgram);

PreparedProgram PrepareProgramLine(const std::string& line, dos::Machine& machine,
                                   const ProgramMap& programs);

// Runs a prepared program and waits for it; its exit status, or one of the
// results above.
int RunPreparedProgram(const PreparedProgram& program, const RunOptions& options);

// Both steps: the result of HostMenuFunction 7.
int RunProgramLine(const std::string& line, dos::Machine& machine, const ProgramMap& programs,
                   const RunOptions& options);
