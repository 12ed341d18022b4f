// Reading the file index in blocks of about 64 KiB, handed out as runs of
// whole records, so that an index of any size costs a few large reads and a
// fixed amount of memory, and the records can be written on straight from
// the block.
#pragma once

#include <cstddef>
#include <vector>

#include "dos/dos.h"
#include "filebase/index_record.h"

class IndexReader {
 public:
  explicit IndexReader(dos::File& file);
  // The next whole records (at least one) as they lie in the block; valid
  // until the next call. False at the end of the file or on a read error.
  bool NextBlock(const char*& records, size_t& count);
  bool Failed() const { return failed_; }
  // Bytes left at the end that do not make a whole record.
  size_t BrokenTail() const { return end_ - begin_; }

 private:
  dos::File& file_;
  std::vector<char> buffer_;
  size_t begin_ = 0;  // the bytes not handed out yet
  size_t end_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
};
