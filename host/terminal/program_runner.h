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

#include "host/terminal/child_process.h"

namespace dos {
class Machine;
}

// One program of the map: the host command (a program and optional words of
// its own), and whether it is a DOS-aware program of ours that takes its DOS
// arguments untouched and the drive map in UPSIEVE_DRIVES. PURG_SIV always is,
// whatever its entry says and also when it is found on PATH.
struct ProgramEntry {
  std::string command;
  bool dos = false;
};

// DOS program names, upper case, without .EXE/.COM/.BAT, to host programs.
using ProgramMap = std::map<std::string, ProgramEntry>;

// Looks a DOS program name ("PKZIP.EXE", "C:\BIN\ARJ.EXE", "rz") up in the map,
// else on PATH; empty when not found.
std::vector<std::string> LookUpProgram(const std::string& program, const ProgramMap& programs,
                                       bool& dosProgram);

PreparedProgram PrepareProgramLine(const std::string& line, dos::Machine& machine,
                                   const ProgramMap& programs);

// Both steps: the result of HostMenuFunction 7.
int RunProgramLine(const std::string& line, dos::Machine& machine, const ProgramMap& programs,
                   const RunOptions& options);
