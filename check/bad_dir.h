// Rejected uploads into BADDIR. BADDIR never refuses one: a name already
// taken there gives the first free DOS name made from it in the way short
// names are made (BROKEN.ZIP, then BROKEN~1.ZIP, BROKEN~2.ZIP ...), so a
// rejection never stays stuck in the receive directory for want of a name.
#pragma once

#include <string>

#include "check/bad_dir_names.h"

// Renames `source` into BADDIR under the first free name of `name`'s series
// (copies it there through the node's directory in BADDIR, see
// bad_dir_copy.h, when BADDIR is on another file system of the same drive);
// `storedAs` gets the name used. The log names both when they differ. 0 on
// success, else the DOS error of the rename (kErrWriteFault when the file did
// not reach the disk there; the source is then kept, unless the copy is
// whole in the node's directory, which the next run moves on).
int MoveToBadDir(const std::string& source, const std::string& name, std::string& storedAs);
