// The host's file index FILESIDX.PB in the host's system directory.
#pragma once

#include <cstdint>
#include <string>

// True when a record has exactly this name. Ends the run when the index
// cannot be opened.
bool IsInFileIndex(const std::string& name);
// Inserts a record for `name` in file area `area`.
void AddToFileIndex(const std::string& name, int16_t area);
