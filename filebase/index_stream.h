// Reading and writing the file index in blocks of about 64 KiB while handing
// out one record at a time, so that an index of any size costs a few large
// reads and writes and a fixed amount of memory.
#pragma once

#include <cstddef>
#include <vector>

#include "dos/dos.h"
#include "filebase/index_record.h"

class IndexReader {
 public:
  explicit IndexReader(dos::File& file);
  // The next whole record; false at the end of the file or on a read error.
  bool Next(FileIndexRecord& record);
  bool Failed() const { return failed_; }
  // Bytes left at the end that do not make a whole record.
  size_t BrokenTail() const { return end_ - begin_; }

 private:
  bool Fill();
  dos::File& file_;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
};

class IndexWriter {
 public:
  explicit IndexWriter(dos::File& file);
  void Put(const FileIndexRecord& record);
  // Writes what is buffered; false when any write failed.
  bool Flush();

 private:
  dos::File& file_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};
