// PURG_SIV: deletes a directory tree, the deepest entries first, through the
// DOS layer. Program-wide state and the search-and-delete steps.
#pragma once

#include <string>

#include "dos/dos.h"

// The top of the tree to delete, ending in a backslash.
extern std::string homeDir;
// The directory being worked on: starts as homeDir and grows on the way down.
extern std::string currDir;
extern bool VERBOSE;   // show each deleted file and directory
extern bool PROBOARD;  // started by the upload checker; nothing depends on it
extern bool PROMPT;    // ask before deleting
// Shared by both searches; after DirExist found a subdirectory, its name.
extern dos::FindData finfo;

// FileExist's result for a file that stays even after its attributes were
// cleared; the line naming it has been shown.
constexpr int kUndeletable = 2;

// The DOS attributes of a file, -1 when they cannot be read.
int get_file_attrib(const std::string& filename);
// Deletes the first file found in `pathname` (a directory ending in a
// backslash): 1 when one was deleted, 0 when none is left, kUndeletable.
int FileExist(const std::string& pathname);
// 1 when `pathname` holds a plain subdirectory, named then in finfo.
int DirExist(const std::string& pathname);
void DoNothing();
