// Where the files of an interrupted put-aside are (see put_aside.h): whether
// the file it moves into BADDIR, or the one it deletes, is still where the
// filing record's mark says.
#pragma once

#include <optional>
#include <string>

#include "check/filing_record.h"

// Whether `path`, a file the put-aside of `record` moves or deletes, is still
// there. The filed file in MOVEDIR is the upload's only while it has the size
// the mark recorded and the index does not hold its name: the put-aside freed
// the name, and another node may have filed a file of that name since.
bool PutAsideFileStillThere(const FilingRecord& record, const std::string& path);
// For a whole copy named `name` in the node's directory in BADDIR: whether
// the file that a stopped put-aside was copying there is still where it was
// (the copy is then a second one); nothing when no put-aside copies `name`.
std::optional<bool> PutAsideSourceThere(const std::string& name);
