/*
 * Connects the scripted host to the program runner and asks the shell which tools are installed.
 */
#include "host/scripted/real_programs.h"

#include <cstdlib>

namespace scripted {

// The returned function holds a reference to `host`, which must outlive it, but owns its program
// map.
std::function<int(const std::string& line)> RealPrograms(ScriptedHost& host, ProgramMap programs) {
  return [&host, programs = std::move(programs)](const std::string& line) {
    return RunProgramLine(line, host.machine(), programs, RunOptions{});
  };
}

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace scripted
