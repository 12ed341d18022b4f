// Filing an unchecked upload: it goes into MOVEDIR under its own name.
#pragma once

#include "check/filing_record.h"

// Moves the received file into MOVEDIR: a rename on the same drive, a copy and
// a delete across drives, the copy marked packed in `record` before it takes
// its name. False when it could not be placed there.
bool MoveUncheckedFile(FilingRecord& record);
