// The pre-upload list: names and descriptions the caller enters before the
// transfer, stored in SIV_DESC.<node> in the host's system directory.
#pragma once

#include <optional>
#include <string>

// One record of SIV_DESC (177 bytes on disk: the name in 13 bytes, then four
// lines in 41 bytes each, every field NUL-terminated and filled with zeros).
struct PreDescRecord {
  std::string name;      // at most 12 characters
  std::string lines[4];  // at most 40 characters each; line 1 never empty
};

inline constexpr size_t kPreDescRecordSize = 177;

// Takes one name: 1 when it is already in the file base, else 0. Otherwise
// asks for up to four description lines and appends them to the node's
// SIV_DESC file, unless the first line is left empty.
int PreEnterFile(const std::string& name);
// The first record of the SIV_DESC file at `path` named exactly `name`.
std::optional<PreDescRecord> FindPreDescription(const std::string& path, const std::string& name);

// The node's SIV_DESC file: the path start-up built, or the host's system
// directory, "SIV_DESC." and the node.
std::string PreDescPath();
// The 177 bytes of a record, and a record from them.
std::string EncodePreDescRecord(const PreDescRecord& record);
PreDescRecord DecodePreDescRecord(const char* bytes);
