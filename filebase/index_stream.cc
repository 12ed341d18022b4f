#include "filebase/index_stream.h"

#include <cstring>

namespace {
// A whole number of records close to 64 KiB.
constexpr size_t kBlockSize = (65536 / kIndexRecordSize) * kIndexRecordSize;
}  // namespace

IndexReader::IndexReader(dos::File& file) : file_(file), buffer_(kBlockSize) {}

bool IndexReader::Fill() {
  size_t left = end_ - begin_;
  std::memmove(buffer_.data(), buffer_.data() + begin_, left);
  begin_ = 0;
  end_ = left;
  while (!atEnd_ && end_ < kIndexRecordSize) {
    long count = file_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (count < 0) {
      failed_ = true;
      atEnd_ = true;
    } else if (count == 0) {
      atEnd_ = true;
    } else {
      end_ += static_cast<size_t>(count);
    }
  }
  return end_ >= kIndexRecordSize;
}

bool IndexReader::Next(FileIndexRecord& record) {
  if (end_ - begin_ < kIndexRecordSize && !Fill()) return false;
  std::memcpy(&record, buffer_.data() + begin_, kIndexRecordSize);
  begin_ += kIndexRecordSize;
  return true;
}

IndexWriter::IndexWriter(dos::File& file) : file_(file), buffer_(kBlockSize) {}

void IndexWriter::Put(const FileIndexRecord& record) {
  if (used_ + kIndexRecordSize > buffer_.size()) Flush();
  std::memcpy(buffer_.data() + used_, &record, kIndexRecordSize);
  used_ += kIndexRecordSize;
}

bool IndexWriter::Flush() {
  if (used_ > 0 && !file_.Write(buffer_.data(), used_)) failed_ = true;
  used_ = 0;
  return !failed_;
}
