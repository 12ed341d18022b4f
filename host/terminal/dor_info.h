// The caller as a BBS describes it in DORINFOn.DEF (13 lines; some BBSes
// leave out the last): the COM port on line 4 (COM0 for a local caller), the
// speed on line 5 ("38400 BAUD,N,8,1"), the caller's first and last name on
// lines 7 and 8, the emulation on line 10 (0 plain, 1 ANSI), the minutes left
// on line 12. The node is the n of the file's name, 1 for another name.
#pragma once

#include <string>
#include <vector>

#include "host/terminal/drop_file.h"

// The file needs its first 12 lines. False with a one-line reason naming the
// file and the line at fault.
bool ReadDorInfo(const std::string& path, const std::vector<std::string>& lines, DropFile& drop,
                 std::string& error);

// The node that a name DORINFOn.DEF gives (n from 1 to 9), or 0.
int DorInfoNode(const std::string& fileName);
