// The copy step of an index update: one read of the old index finds the
// added record's place, then the old index goes into the new one in large
// blocks with the record put in that place.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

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
// A record whose name its area already holds in front of the record's place
// (anywhere in an area whose names ascend) is not put in again: an insert of
// a node whose record another node's insert took along before it died.
bool CopyIndexInserting(dos::File& index, dos::File& copy, const FileIndexRecord& added,
                        CopyTrace& trace);
// The same for several records in one read and one copy. Each goes where an
// insert of it alone would put it; records that go to one place go there
// behind the last record of an area first, then in front of the first greater
// name of the next, then as areas new at the end, each by area and name, so
// that every area's names stay ascending. `present` tells, for each, that it
// was not put in as the index (or the list, before it) holds it already.
bool CopyIndexInsertingAll(dos::File& index, dos::File& copy,
                           const std::vector<FileIndexRecord>& added, CopyTrace& trace,
                           std::vector<bool>& present);
