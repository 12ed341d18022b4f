// Outside programs, run by the host on the module's behalf.
#pragma once

#include <string>

// Runs "program parameters" through the host; the program's exit code.
int RunExternal(const std::string& program, const std::string& parameters);
