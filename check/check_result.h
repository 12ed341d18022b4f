// The result of checking one received file, and why it was rejected.
#pragma once

#include <cstdint>
#include <string>

#include "core/check_state.h"

enum CheckResult { CheckDuplicate = 0, CheckDone = 1 };

// Checks one received file: `name` is the 8.3 name the search of the receive
// directory returned, `size` its size in bytes.
// kBehindNext lets an accepted upload's filing end behind the next upload's
// unpacker (see filing_behind.h); the walk over the received files asks for
// it, as it finishes that filing before it ends.
enum class Filing { kInPlace, kBehindNext };
CheckResult CheckUploadedFile(std::string name, uint32_t size, Filing filing = Filing::kInPlace);
