// Clearing the node's test directory before an upload is unpacked into it.
#pragma once

#include <string>

// Removes everything below `directory` (ending in a backslash): files of every
// attribute, links as entries, subdirectories with their contents. The
// directory itself stays. The count of entries removed; -1 when one of them
// could not be removed.
int ClearTestDir(const std::string& directory);
