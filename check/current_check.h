// The working values of the check of one received file, shared by the stages.
#pragma once

#include <cstdint>
#include <string>

#include "core/check_config.h"

struct CurrentCheck {
  std::string receivedName;  // the 8.3 name the search of the receive directory returned
  uint32_t size = 0;         // its size as received
  std::string baseName;      // up to the first "."
  std::string extension;     // from the first "." on, "" without a dot
  bool unchecked = false;    // the extension matched an UNCHECKED entry
  PackerDef packer;          // the upload's packer; ext "???" when none matched
  std::string defaultExt;    // DEFAULTEXT in upper case
};

extern CurrentCheck currentCheck;

// Starts the working values for one received file.
void BeginCheck(const std::string& receivedName, uint32_t size);
// The name the file is listed, indexed and logged under.
std::string FiledName();
// True when a DOS path names an existing file that is no directory.
bool DosFileExists(const std::string& path);
