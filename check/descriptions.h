// The description of a filed upload: from a description file in the archive
// (through the work file DIZ__<node>\DIZ.SIV), from the caller's pre-entered
// record, or typed by the caller now.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class DescSource { WorkFile, PreEntered, Typed };

struct Description {
  DescSource source = DescSource::Typed;
  // Work-file lines as read, line ends included (the last may have none).
  // Pre-entered and typed lines without line ends: the first always, the
  // others only when not empty.
  std::vector<std::string> lines;
  bool isPrivate = false;  // a typed first line beginning with "/"
};

// Reads the first DESCFILE entry found in TESTDIR for the work file and shows
// its first 14 lines in the FILE_ID.DIZ box; WriteWorkFile then writes the
// work file (the pack program's background work does, as it calls on no host
// service), before anything reads it.
void ExtractDescFile();
void WriteWorkFile();
// Deletes the work file and its directory, and empties the path.
void DiscardWorkFile();
// The description the check found without asking the caller: the work file's
// (which goes with it), else the pre-entered record's.
std::optional<Description> FoundDescription(const std::string& filedName);
// The description from the first source that has one; asks the caller when
// neither the work file nor a pre-entered record gives one.
Description TakeDescription(const std::string& filedName);
