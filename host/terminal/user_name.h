// Callers' names as the user base takes them: 1 to 35 bytes, no control
// bytes (they would end up in drop files, logs and the module's texts), no
// blank at either end.
#pragma once

#include <string>

constexpr size_t kMaxUserName = 35;

// True when `text` holds a byte below 0x20 or DEL.
bool HasControlBytes(const std::string& text);

// True when `name` may be a caller's name; else false with the reason.
bool IsAcceptableUserName(const std::string& name, std::string& reason);

// `text` with every control byte and backslash written as \xNN, for a log
// line that must stay one line.
std::string EscapedForLog(const std::string& text);
