// The debug log "SIV_29.LOG" in the home directory: one time-stamped line per call.
#pragma once

#include <string>

// Appends one line; always 0.
int DebugLog(const std::string& text);
// Formats the text, then DebugLog.
void DebugLogF(const char* format, ...) __attribute__((format(printf, 1, 2)));
