// An upload whose list entry did not fit on the disk is put aside into
// BADDIR instead of filed. Which file goes there and which is deleted after
// it is decided first and marked in the filing record, flushed before
// anything moves; a run stopped in the middle leaves the mark, and the next
// run finishes the put-aside from it, never the filing.
#pragma once

#include <string>

#include "check/filing_record.h"

// Marks the put-aside in the record, then moves the upload's file into BADDIR
// and deletes what its branch deletes: a repacked upload's received file goes
// when ULDIR is on BADDIR's drive (the filed archive is deleted), else the
// filed archive (the received copy is deleted); an unchecked one from
// MOVEDIR. The record is removed last. A mark that cannot be written
// leaves everything as it is and ends the run, the upload kept for the next
// one, when the record on the disk held every step before it.
void PutAside(FilingRecord& record);
// The next run's part: does what the stopped put-aside left undone, or sees
// it done, and removes the record. Nothing of the upload is listed, indexed,
// counted or logged as filed.
void FinishPutAside(const FilingRecord& record);
