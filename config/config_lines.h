// The lines of "UPSIEVE.CFG" as the loader and the block readers see them: read
// fgets-like in DOS text mode with a limit of 255 (at most 254 characters per
// read; the rest of a longer line comes back as the next line), cut at the
// first line feed.
#pragma once

#include <string>

#include "dos/dos.h"

class ConfigLines {
 public:
  // Opens the file for reading in text mode; false when it cannot be opened.
  bool Open(const std::string& path);
  void Close() { file_.Close(); }
  // The next line, cut at its first line feed (or NUL); false at the end of
  // the file.
  bool Next(std::string& line);
  // True once a line longer than a read came back in pieces.
  bool AnyLineCut() const { return anyLineCut_; }

 private:
  dos::File file_;
  bool anyLineCut_ = false;
};

// The characters skipped in front of a line's text, and after the blank that
// begins a value.
inline constexpr const char* kLeadingBlanks = " \t\n\r";

// The text of a line: what is left after its leading blanks. Empty for a line
// that is blank or a comment (";" as its first character left).
std::string LineText(const std::string& line);

// The text upper-cased (ASCII letters only, as the DOS run-time does).
std::string UpperCase(std::string text);
std::string LowerCase(std::string text);
