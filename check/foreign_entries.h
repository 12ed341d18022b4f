// Removal of what an archive may hold besides files and directories.
#pragma once

#include <string>

// Removes every entry of the tree below `directory` (ending in a backslash)
// that is not a regular file or a directory: symbolic links, devices, FIFOs,
// sockets. Each removal is logged. False when one of them could not be removed.
bool RemoveForeignEntries(const std::string& directory);
