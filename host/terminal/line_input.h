// The caller's dialogue primitives on top of keys and the terminal: a line
// with echo, backspace, a length limit and printable characters only (in
// file-name mode only DOS file-name characters, upper-cased), and a yes/no
// answer with its default on Enter.
#pragma once

#include <functional>
#include <string>

#include "host/terminal/terminal_output.h"

// Gives the next key, or -1 when the caller is gone.
using KeySource = std::function<int()>;

// The line typed, at most maxLength characters; what was typed so far when
// the caller goes.
std::string ReadInputLine(const KeySource& keys, TerminalOutput& out, int maxLength, int mode);

// True for yes; the default on Enter; false when the caller goes.
bool ReadYesNo(const KeySource& keys, TerminalOutput& out, bool defaultYes);

// True for a character DOS allows in a file name (and the dot).
bool IsDosFileNameChar(char c);
