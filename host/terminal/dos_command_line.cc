// DOS command-line splitting; see dos_command_line.h.
#include "host/terminal/dos_command_line.h"

#include <cctype>

std::string DropHostFlags(const std::string& line) {
  // For "*Q*Z*X PKZIP.EXE" the flags take i to 6 and the blank after them to 7, where the rest
  // begins.
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // The letter is required so that a leading wildcard such as "*.*" is kept.
  while (i + 1 < line.size() && line[i] == '*' &&
         std::isalpha(static_cast<unsigned char>(line[i + 1])))
    i += 2;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return line.substr(i);
}

namespace {

enum class Target { kWord, kInput, kOutput };

// The word being built and where it goes when it ends: among the words, or into a redirection's
// file name.
struct Splitter {
  DosCommandLine result;
  std::string current;
  bool inWord = false;  // a word was started (even an empty "" one)
  Target target = Target::kWord;

  void EndWord() {
    if (!inWord) return;
    switch (target) {
      case Target::kWord:
        result.words.push_back(current);
        break;
      case Target::kInput:
        result.input = current;
        break;
      case Target::kOutput:
        result.output = current;
        break;
    }
    // A redirection takes one word only; those after it are arguments again.
    target = Target::kWord;
    current.clear();
    inWord = false;
  }

  void StartRedirection(Target next) {
    // A redirection still waiting for its file when the next begins is an error, but splitting
    // goes on. The pending word is ended first, so in "LIST>OUT" LIST is stored before the target
    // changes.
    if (target != Target::kWord && !inWord) result.error = "redirection without a file name";
    EndWord();
    target = next;
  }
};

}  // namespace

DosCommandLine SplitDosCommandLine(const std::string& line) {
  Splitter s;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // Inside quotes blanks and redirection signs are plain text. A quote left open runs to the end
    // of the line.
    if (quoted) {
      if (c == '"')
        quoted = false;
      else
        s.current += c;
      continue;
    }
    if (c == ' ' || c == '\t') {
      s.EndWord();
    } else if (c == '"') {
      quoted = true;
      // Set at the quote itself, so that "" gives an empty word instead of none.
      s.inWord = true;
    } else if (c == '<') {
      s.StartRedirection(Target::kInput);
    } else if (c == '>') {
      s.StartRedirection(Target::kOutput);
      s.result.append = i + 1 < line.size() && line[i + 1] == '>';
      // Skips the second sign, which would otherwise count as another redirection with no file
      // before it.
      if (s.result.append) ++i;
    } else {
      s.current += c;
      s.inWord = true;
    }
  }
  s.EndWord();
  // EndWord resets the target when it stores a word, so any other target here means that the line
  // ended before a file name.
  if (s.target != Target::kWord) s.result.error = "redirection without a file name";
  return s.result;
}
