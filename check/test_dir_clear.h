// Clearing the node's test directory before an upload is unpacked into it.
#pragma once

#include <string>

// Removes everything below `directory` (ending in a backslash): files of every
// attribute, links as entries, subdirectories with their contents, read-only
// ones included. The directory itself stays. What cannot be removed is
// logged, and the directory is then set aside under a fresh name and made
// anew, so no later upload inherits it. The count of entries removed; -1 when
// no empty test directory could be had.
int ClearTestDir(const std::string& directory);
