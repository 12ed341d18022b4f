// The copy step of an index update: one read of the old index finds the
// added record's place, then the old index goes into the new one in large
// blocks with the record put in that place.
#pragma once

#include "dos/dos.h"
#include "filebase/index_record.h"

// Copies every whole record of `index` into `copy` unchanged and in order and
// puts `added` in front of the first record of its area whose name is
// greater; when its area has no greater name, right after the area's last
// record; when its area has no record, at the end. Shows one "." per run of
// records of one area. A broken tail (less than a record) is dropped with a
// debug line. False on a read or write error, or when the index has lost
// records between the two reads.
bool CopyIndexInserting(dos::File& index, dos::File& copy, const FileIndexRecord& added);
