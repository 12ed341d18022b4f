// Where the list entry and the UPLOAD.LOG line of a filing go, and the sizes
// of those files before their steps: behind them the next run looks for an
// entry or a line that a stopped run wrote.
#pragma once

#include <cstdint>
#include <string>

#include "check/filing_record.h"
#include "dos/dos.h"

std::string ListPath(const FilingRecord& record);
std::string UploadLogPath();
// The file's size, 0 when it cannot be opened (not there yet).
int64_t SizeOf(const std::string& path);
void NoteStepSizes(FilingRecord& record);
// The "packed" mark, written into `flushes`. A description the check found
// is in the record from its first write: the sizes of the list and of
// UPLOAD.LOG go with this mark, whose flush precedes every later step, and
// the description step needs no write of its own.
void MarkPackedAndDescribed(FilingRecord& record, dos::FlushGroup& flushes);
