// The names of BADDIR: the first free DOS name of a series made from a
// rejected file's name in the way short names are made (BROKEN.ZIP, then
// BROKEN~1.ZIP, BROKEN~2.ZIP ...).
#pragma once

#include <string>

// The first name of `name`'s series that nothing in BADDIR holds.
std::string FreeBadDirName(const std::string& name);

// Renames `source`, on BADDIR's file system, to the first free name of
// `name`'s series in BADDIR (never replacing) and flushes BADDIR; `storedAs`
// gets the name used, logged when it is not `name`. 0 on success, else the
// DOS error of the rename (kErrWriteFault when the entry did not reach the
// disk; the file is then back at `source`).
int StoreUnderFreeBadDirName(const std::string& source, const std::string& name,
                             std::string& storedAs);
