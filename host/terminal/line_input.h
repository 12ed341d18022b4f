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

// The keys and the echo of a yes/no answer in the edition's language.
struct YesNoWords {
  const char* yesKeys;
  const char* noKeys;
  const char* yes;
  const char* no;
};
// "de" gives J/N and "Ja"/"Nein" (Y is taken too, as a caller used to it
// presses it); any other language Y/N and "Yes"/"No".
const YesNoWords& YesNoWordsOf(const std::string& language);

// True for yes; the default on Enter; false when the caller goes.
bool ReadYesNo(const KeySource& keys, TerminalOutput& out, bool defaultYes,
               const YesNoWords& words = YesNoWordsOf("en"));

// True for a character DOS allows in a file name (and the dot).
bool IsDosFileNameChar(char c);
