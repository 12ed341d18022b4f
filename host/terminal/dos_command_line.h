// Splits a DOS command line into its words and its redirections, the way
// COMMAND.COM and a DOS program's start-up code see it: blanks and tabs part
// the words, double quotes keep blanks inside one word, and `<`, `>` and `>>`
// redirect even when glued to a word (`-z<C:\X\BANNER.TXT`).
#pragma once

#include <string>
#include <vector>

struct DosCommandLine {
  std::vector<std::string> words;  // the program first, then its arguments
  std::string input;               // file after `<`, empty when none
  std::string output;              // file after `>` or `>>`, empty when none
  bool append = false;             // `>>`
  std::string error;               // set when a redirection names no file
};

// Drops the host option flags ("*Q*Z*X" and any other leading `*X` pairs) in
// front of a menu line.
std::string DropHostFlags(const std::string& line);

DosCommandLine SplitDosCommandLine(const std::string& line);
