// The copy step of an index update: one read of the old index finds the
// added record's place, then the old index goes into the new one in large
// blocks with the record put in that place.
#pragma once

#include <cstddef>
#include <functional>

#include "dos/dos.h"
#include "filebase/index_record.h"

// What a copy met on its way, for the caller to show or log: it touches
// nothing but the two files, so that it may run on a thread of its own.
struct CopyTrace {
  std::function<void()> onRun;  // called for each run of records of one area
  size_t brokenTail = 0;        // bytes at the end that made no whole record
};

// Copies every whole record of `index` into `copy` unchanged and in order and
// puts `added` in front of the first record of its area whose name is
// greater; when its area has no greater name, right after the area's last
// record; when its area has no record, at the end. A broken tail (less than
// a record) is dropped. False on a read or write error, or when the index
// has lost records between the two reads.
bool CopyIndexInserting(dos::File& index, dos::File& copy, const FileIndexRecord& added,
                        CopyTrace& trace);
