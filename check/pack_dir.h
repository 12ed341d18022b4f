// The node's own directory inside MOVEDIR where the pack program writes the
// new archive. A packer that fails (a full disk, the file size limit, a
// crash) leaves its half-written archive and its temporary files there, and
// they go with the directory; nothing it left can be taken for a filed
// archive or block a name in MOVEDIR. The run lock keeps it to one run.
#pragma once

#include <string>

// Empties (or makes) the directory; its DOS path with a trailing backslash,
// empty when it cannot be made.
std::string PreparePackDir();
// Removes the directory with whatever is left in it.
void RemovePackDir();
// Where the packer leaves the archive filed as `filedName` (UPLOAD with its
// extension), or the copy of an unchecked upload across drives, before it is
// moved to that name.
std::string PackedPathOf(const std::string& filedName);
