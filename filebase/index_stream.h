// Reading the file index in blocks of 120 KiB, handed out as runs of whole
// records, so that an index of any size costs a few large reads and a fixed
// amount of memory, and the records can be looked at or written on straight
// from the block.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "dos/dos.h"
#include "filebase/index_record.h"

inline constexpr size_t kPageSize = 4096;
// A whole number of records and of pages: block after block, the reads
// start at page edges of the file and fill whole pages of the buffer, which
// the page cache copies fastest.
inline constexpr size_t kIndexBlockSize = 2 * kIndexRecordSize * kPageSize;

// Memory that begins at a page edge.
class PageBuffer {
 public:
  explicit PageBuffer(size_t size)
      : bytes_(static_cast<char*>(::operator new[](size, std::align_val_t{kPageSize}))) {}
  char* data() const { return bytes_.get(); }

 private:
  struct Free {
    void operator()(char* bytes) const { ::operator delete[](bytes, std::align_val_t{kPageSize}); }
  };
  std::unique_ptr<char[], Free> bytes_;
};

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
  PageBuffer buffer_;
  size_t begin_ = 0;  // the bytes not handed out yet
  size_t end_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
};
