// A received file that is already filed: the caller is told, and the file
// goes.
#pragma once

#include <string>

#include "check/check_result.h"

// The notice with `name`, then a key or the countdown.
void ShowDuplicate(const std::string& name);
// The notice, then the received file deleted; nothing else runs.
CheckResult RefuseDuplicate(const std::string& shownName);
