// The result of checking one received file, and why it was rejected.
#pragma once

#include <cstdint>
#include <string>

#include "core/check_state.h"

enum CheckResult { CheckDuplicate = 0, CheckDone = 1 };

// Checks one received file: `name` is the 8.3 name the search of the receive
// directory returned, `size` its size in bytes.
CheckResult CheckUploadedFile(std::string name, uint32_t size);
