// The pre-upload list: names and descriptions the caller enters before the
// transfer, stored in SIV_DESC.<node>.
#pragma once

#include <optional>
#include <string>

// One record of SIV_DESC (177 bytes on disk).
struct PreDescRecord {
  std::string name;      // at most 12 characters
  std::string lines[4];  // at most 40 characters each; line 1 never empty
};

// Takes one name: 1 when it is already in the file base, else 0.
int PreEnterFile(const std::string& name);
// The first record of the SIV_DESC file at `path` named exactly `name`.
std::optional<PreDescRecord> FindPreDescription(const std::string& path, const std::string& name);
