#include "host/scripted/real_programs.h"

namespace scripted {

std::function<int(const std::string& line)> RealPrograms(ScriptedHost& host, ProgramMap programs) {
  return [&host, programs = std::move(programs)](const std::string& line) {
    return RunProgramLine(line, host.machine(), programs, RunOptions{});
  };
}

}  // namespace scripted
