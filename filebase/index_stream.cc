#include "filebase/index_stream.h"

#include <cstring>

IndexReader::IndexReader(dos::File& file)
    : file_(file), buffer_(kIndexBlockSize + kIndexRecordSize) {}

bool IndexReader::NextBlock(const char*& records, size_t& count) {
  // What is left is less than a record: it goes in front of the next block.
  size_t left = end_ - begin_;
  std::memmove(buffer_.data(), buffer_.data() + begin_, left);
  begin_ = 0;
  end_ = left;
  while (!atEnd_ && end_ < kIndexRecordSize) {
    long got = file_.Read(buffer_.data() + end_, kIndexBlockSize);
    if (got < 0) failed_ = true;
    if (got <= 0) atEnd_ = true;
    if (got > 0) end_ += static_cast<size_t>(got);
  }
  count = end_ / kIndexRecordSize;
  if (count == 0) return false;
  records = buffer_.data();
  begin_ = count * kIndexRecordSize;
  return true;
}
