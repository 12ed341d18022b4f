// One walk over the entries of a directory in the test directory's tree.
#pragma once

#include <functional>
#include <string>

#include "dos/dos.h"

// Calls `visit` with the path and kind of every entry of `directory` (ending
// in a backslash): hidden and system ones and subdirectories included, "."
// and ".." and names that name nothing (any more) left out. `visit` may
// remove the entry it is given. The count of entries visited.
int ForEachEntry(const std::string& directory,
                 const std::function<void(const std::string& path, dos::EntryKind kind)>& visit);
