// Whether the name an upload would be filed under is free. A repack or an
// unchecked move must never reach an archive that is filed already: not one
// in the file index, not one in MOVEDIR, not one filed earlier in this run.
#pragma once

#include <string>

// True when `filedName` is in the file index, names an entry of MOVEDIR, or
// was filed earlier in this run. `inIndexAsked`: the index was asked for
// this very name just before, and is not read again.
bool FiledNameTaken(const std::string& filedName, bool inIndexAsked = false);
// Notes that `filedName` has been filed in MOVEDIR in this run.
void NoteFiled(const std::string& filedName);
