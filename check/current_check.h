// The working values of the check of one received file, shared by the stages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/check_state.h"

// Starts the working values for one received file.
void BeginCheck(const std::string& receivedName, uint32_t size);
// The name the file is listed, indexed and logged under.
std::string FiledName();
// True when a DOS path names an existing file that is no directory.
bool DosFileExists(const std::string& path);
