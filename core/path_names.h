// Names within DOS paths: the file name of a path, a directory and a name
// joined.
#pragma once

#include <string>

// The file-name part of a path (a pointer into it).
const char* FileNamePart(const char* path);
// A directory and a name joined with one backslash ("\" + "A" gives "\A").
std::string JoinPath(const std::string& directory, const std::string& name);
