// Program lines run for real: an `onRun` for the scripted host that hands each
// line of HostMenuFunction 7 to the terminal host's program runner (no shell,
// DOS paths translated, the current DOS directory as working directory, input
// from /dev/null, output dropped).
//
//   s.host.onRun = scripted::RealPrograms(s.host, {{"PKUNZIP", {"unzip"}}});
#pragma once

#include <functional>
#include <string>

#include "host/scripted/scripted_host.h"
#include "host/terminal/program_runner.h"

namespace scripted {

std::function<int(const std::string& line)> RealPrograms(ScriptedHost& host,
                                                         ProgramMap programs = {});

// True when the shell finds `program`: tests of real tools skip without them.
bool OnPath(const std::string& program);

}  // namespace scripted
