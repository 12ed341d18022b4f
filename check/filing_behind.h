// The end of an accepted upload's filing done behind the next upload's
// unpacker: from the packed archive's flush and its move to the filed name,
// through list, index and log, while that program runs (see
// core/background_work.h); the count, the messages, the received copy's
// delete and the record's removal then follow on the main thread, with what
// the caller would have seen of the filing shown before the next upload's
// screen. A filing that ran into a full disk is handled there as it is when
// done in place. Only an upload whose description the check found is filed
// so: nothing of the rest asks the caller.
#pragma once

#include <memory>
#include <string>

#include "check/filing_record.h"

class IndexCopyAhead;
// Hands the rest of the current upload's filing over, after its pack
// program; its received copy stays in ULDIR until the upload is filed.
void FileBehind(FilingRecord record, std::unique_ptr<IndexCopyAhead> indexCopy);
// True while the upload received as `name` is being filed behind.
bool FilingBehind(const std::string& name);
// A filing behind of the upload filed as `name` (or `filedName`) is finished
// first: the index and MOVEDIR then show it to the duplicate tests.
void FinishFilingBehindOf(const std::string& name, const std::string& filedName);
