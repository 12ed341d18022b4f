// A filing step that a full disk (or a file size limit) stops. Before the
// list entry nobody can see the upload, so it is put aside into BADDIR as a
// failed repack is; once it is listed, it is kept for the recovery of the
// node's next run, which does the steps that are missing.
#pragma once

#include <string>

#include "check/filing_record.h"

// The list entry could not be written: the upload is put aside into BADDIR
// (see put_aside.h) and the file counts as rejected.
void PutAsideUnlisted(FilingRecord& record);
// A later step could not be written: the run ends with the record, the
// received copy and the busy marker in place, when the record on the disk
// holds every step done so far. False (nothing done) when it does not, for
// then the recovery would repeat steps; the filing then goes on without it.
// On the background worker the run cannot end there: it throws
// KeptForNextRun instead, and the main thread shows the notice and ends the
// run once the worker is done.
bool KeepForRecovery(const FilingRecord& record, const std::string& why);
struct KeptForNextRun {};
