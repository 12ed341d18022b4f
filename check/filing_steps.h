// The filing of an accepted upload as one unit: every step recorded in the
// node's filing record as it is done, so that a run stopped anywhere leaves
// the upload completed by the next run's recovery, or kept for it; never
// half filed, never filed twice.
#pragma once

#include <string>

#include "check/filing_flushes.h"
#include "check/filing_record.h"

// The record of the upload now being checked, before its first filing step.
FilingRecord BeginFiling();
// Its two halves: the record made from the check's values (a filing behind
// is finished first), then the free-name test, the description the check
// found and the record's first write, which call on no host service.
FilingRecord NewFilingRecord();
void WriteFirstRecord(FilingRecord& record);
// Every step the record does not mark done, in order, then the received copy
// deleted and the record removed. A step that a full disk stops leaves the
// upload put aside (false) or kept for the recovery (the run ends); see
// filing_failure.h. The index step takes the copy of the index that
// `indexCopy` made meanwhile, if any.
class IndexCopyAhead;
bool FinishFiling(FilingRecord& record, IndexCopyAhead* indexCopy = nullptr);
// Its two halves. First the steps that call on no host service but the
// screen: the description's write, list, banner and index, their flushes
// left to `flushes`; false when the list entry could not be written (the
// caller puts the upload aside, see filing_failure.h).
bool FileOnDisk(FilingRecord& record, FilingFlushes& flushes, IndexCopyAhead* indexCopy);
// Then the count, the log line, every flush waited for and the messages;
// last the received copy's delete and the record's removal.
void FinishWithHost(FilingRecord& record, FilingFlushes& flushes);
void EndFiling(FilingRecord& record);
// Start-up: finishes the upload a stopped run of this node left half filed,
// before anything else. A record whose upload never reached MOVEDIR is
// dropped (with what its repack left there), so the file is checked again.
void FinishRecordedFiling();
