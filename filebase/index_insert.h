// The copy step of an index update: the old index record by record into the
// new one, with the added record put in its place.
#pragma once

#include "dos/dos.h"
#include "filebase/index_record.h"

// Copies every whole record of `index` into `copy` unchanged and in order and
// puts `added` in front of the first record of its area whose name is
// greater; when its area has no greater name, right after the area's last
// record; when its area has no record, at the end. Shows one "." per run of
// records of one area. A broken tail (less than a record) is dropped with a
// debug line. False on a read or write error.
bool CopyIndexInserting(dos::File& index, dos::File& copy, const FileIndexRecord& added);
