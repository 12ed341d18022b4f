// A copy of a file that is whole on the disk or not there at all: what a
// move across file systems does where a rename cannot.
#pragma once

#include <string>

// Copies `source` to `destination` (made or cut to nothing) and flushes the
// copy's data; on any failure the copy is deleted. True when it is whole.
bool CopyFlushed(const std::string& source, const std::string& destination);
