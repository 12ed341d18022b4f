// The caller as a BBS describes it in DOOR.SYS (52 lines; older BBSes write
// fewer): the COM port on line 1 (COM0: for a local caller), the speed on
// line 2, the node on line 4, the caller's name on line 10, the minutes left
// on line 19, and GR (ANSI) or NG (plain) on line 20.
#pragma once

#include <string>
#include <vector>

#include "host/terminal/drop_file.h"

// The file needs its first 20 lines. False with a one-line reason naming the
// file and the line at fault.
bool ReadDoorSys(const std::string& path, const std::vector<std::string>& lines, DropFile& drop,
                 std::string& error);
