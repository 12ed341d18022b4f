// A rejected upload copied into a BADDIR that no rename reaches (another file
// system of the same drive). The copy is made in the node's own directory
// there, BADDIR\~SIVBAD.<node>\: written under a temporary name and flushed,
// renamed to the upload's name (whole from then on) and flushed; then the
// received file is deleted and its directory flushed; then the whole copy is
// renamed to its free name in BADDIR. A stop anywhere leaves the upload in
// one place only as far as the next run is concerned: FinishBadDirCopy sorts
// out what the node's directory holds before the receive directory is used.
#pragma once

#include <string>

// Copies `source` into the node's directory in BADDIR as `name`, whole and
// flushed, and deletes `source`; `staged` gets the copy's path. 0 on
// success, else a DOS error (kErrWriteFault when the copy did not reach the
// disk); `source` is then kept and nothing of it is left in BADDIR.
int StageInBadDir(const std::string& source, const std::string& name, std::string& staged);

// Removes the node's directory in BADDIR once it is empty.
void RemoveBadDirStage();

// What a stopped copy left in the node's directory in BADDIR: a partial copy
// is deleted; a whole copy whose received file is still in the receive
// directory is deleted (the file will be rejected once, again); a whole copy
// whose received file is gone goes to its free name in BADDIR.
void FinishBadDirCopy();
