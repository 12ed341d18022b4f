// The state of the check of one received file, shared by the check's stages:
// its working values, why it was rejected, and the description work file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/content_fingerprint.h"
#include "core/check_config.h"

struct CurrentCheck {
  std::string receivedName;  // the 8.3 name the search of the receive directory returned
  uint32_t size = 0;         // its size as received
  std::string baseName;      // up to the first "."
  std::string extension;     // from the first "." on, "" without a dot
  bool unchecked = false;    // the extension matched an UNCHECKED entry
  PackerDef packer;          // the upload's packer; ext "???" when none matched
  std::string defaultExt;    // DEFAULTEXT in upper case
  std::optional<ContentFingerprint> fingerprint;  // of the unpacked upload (CONTENTDUPES)
  bool operator==(const CurrentCheck&) const = default;
};

enum RejectReason {
  RejectNone = 0,
  RejectCannotUnpack = 1,
  RejectRepackFailed = 3,
  RejectVirus = 4,
  RejectTooOld = 5,
};

struct CheckState {
  CurrentCheck current;
  RejectReason rejectReason = RejectNone;
  std::string descWorkFilePath;  // the work file's path, empty when there is none
  // Its lines, read from the archive's description file and not written yet.
  std::vector<std::string> descWorkLines;
  bool descWorkPending = false;
  bool operator==(const CheckState&) const = default;
};

// Members of the module state (core/module_state.h).
extern CurrentCheck& currentCheck;
extern RejectReason& rejectReason;
extern std::string& descWorkFilePath;
