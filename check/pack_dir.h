// The node's own directory inside MOVEDIR where the pack program writes the
// new archive. A packer that fails (a full disk, the file size limit, a
// crash) leaves its half-written archive and its temporary files there, and
// they go with the directory; nothing it left can be taken for a filed
// archive or block a name in MOVEDIR. The run lock keeps it to one run, and
// the uploads of one run share it: it is emptied after each and removed at
// the run's end.
#pragma once

#include <string>

// Empties (or makes) the directory; its DOS path with a trailing backslash,
// empty when it cannot be made.
std::string PreparePackDir();
// Removes the directory with whatever is left in it.
void RemovePackDir();
// Empties the directory after an upload that was filed, keeping it for the
// next upload of the run.
void EmptyPackDir();

// Held while a run uses the node: at its end, whichever way it leaves, the
// pack directory goes when it is empty. One that still holds anything (what
// a stopped packer left, an archive packed but not yet at its filed name)
// stays as it is for the next run, which tells from it how far the filing got.
class PackDirOfRun {
 public:
  PackDirOfRun() = default;
  ~PackDirOfRun();
  PackDirOfRun(const PackDirOfRun&) = delete;
  PackDirOfRun& operator=(const PackDirOfRun&) = delete;
};
// Where the packer leaves the archive filed as `filedName` (UPLOAD with its
// extension), or the copy of an unchecked upload across drives, before it is
// moved to that name.
std::string PackedPathOf(const std::string& filedName);
