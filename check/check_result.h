// The result of checking one received file, and why it was rejected.
#pragma once

#include <cstdint>
#include <string>

enum CheckResult { CheckDuplicate = 0, CheckDone = 1 };

enum RejectReason {
  RejectNone = 0,
  RejectCannotUnpack = 1,
  RejectRepackFailed = 3,
  RejectVirus = 4,
  RejectTooOld = 5,
};

extern RejectReason rejectReason;

// Checks one received file: `name` is the 8.3 name the search of the receive
// directory returned, `size` its size in bytes.
CheckResult CheckUploadedFile(std::string name, uint32_t size);
