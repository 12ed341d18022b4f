// Reads whichever drop file the BBS handed over: DOOR32.SYS, DOOR.SYS or
// DORINFOn.DEF, known by the file's name, else by its content (DOOR.SYS
// starts with a COM port, DORINFOn.DEF has one on line 4).
#pragma once

#include <string>

#include "host/terminal/drop_file.h"

// False with a one-line reason when the file is missing or malformed.
bool ReadAnyDropFile(const std::string& path, DropFile& drop, std::string& error);
