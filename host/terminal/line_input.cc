// Line input and yes/no answers; see line_input.h.
#include "host/terminal/line_input.h"

#include <cctype>
#include <cstring>

#include "host/host.h"

// Turns single keys into a typed line or a yes/no answer, echoing what it accepts. Both readers
// flush before they wait for a key, so the caller sees the prompt and echo first, and both pass
// over keys they do not want without a sound. In file-name mode the line reader filters through
// this character test before it upper-cases.
bool IsDosFileNameChar(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  // strchr also finds the terminating zero, so NUL must be ruled out first.
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~.", c) != nullptr;
}

std::string ReadInputLine(const KeySource& keys, TerminalOutput& out, int maxLength, int mode) {
  std::string line;
  for (;;) {
    out.Flush();
    int key = keys();
    if (key < 0 || key == '\r' || key == '\n') break;
    if (key == 0x08 || key == 0x7F) {
      if (!line.empty()) {
        line.pop_back();
        out.Echo("\b \b");
      }
      continue;
    }
    char c = static_cast<char>(key);
    if (key < 0x20 || key > 0x7E || static_cast<int>(line.size()) >= maxLength) continue;
    if (mode == kInputFileName) {
      if (!IsDosFileNameChar(c)) continue;
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    line += c;
    out.Echo(std::string(1, c));
  }
  out.Flush();
  return line;
}

const YesNoWords& YesNoWordsOf(const std::string& language) {
  static const YesNoWords english{"yY", "nN", "Yes", "No"};
  static const YesNoWords german{"jJyY", "nN", "Ja", "Nein"};
  return language == "de" ? german : english;
}

bool ReadYesNo(const KeySource& keys, TerminalOutput& out, bool defaultYes,
               const YesNoWords& words) {
  auto among = [](int key, const char* set) {
    // strchr narrows the key to a char: without the upper bound 0x179 would count as 0x79, 'y'.
    // Zero would match the string's end.
    return key > 0 && key < 256 && std::strchr(set, key) != nullptr;
  };
  for (;;) {
    out.Flush();
    int key = keys();
    if (key < 0) return false;
    bool yes;
    if (key == '\r' || key == '\n')
      yes = defaultYes;
    else if (among(key, words.yesKeys))
      yes = true;
    else if (among(key, words.noKeys))
      yes = false;
    else
      continue;
    out.Echo(yes ? words.yes : words.no);
    out.Flush();
    return yes;
  }
}
