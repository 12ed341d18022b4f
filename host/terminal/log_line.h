// A line of the host's log: the local time, then the text with its control
// bytes escaped, written at once so lines of several nodes never interleave.
#pragma once

#include <string>

void WriteLogLine(int logFd, const std::string& text);
