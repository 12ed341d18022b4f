// The duplicate test's look at each record of the index: one name against
// records as they lie in a block read from the index. Most records differ
// from the name within their first eight bytes, which are compared at once,
// so a pass over a large index costs little more than reading it. Where the
// processor has 32-byte compares, sixteen records are ruled out at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "filebase/index_record.h"

class NameMatcher {
 public:
  explicit NameMatcher(const std::string& name);
  // True exactly when the record's CompareName would give 0.
  bool Matches(const char* record) const {
    if (never_ || HeadDiffers(record)) return false;
    return length_ <= 8 || std::memcmp(record + 8, key_ + 8, length_ - 8) == 0;
  }
  // True when one of `count` records from `records` matches.
  bool AnyOf(const char* records, size_t count) const;
  // The same without the 32-byte compares, as on a processor without them.
  bool AnyOfOneByOne(const char* records, size_t count) const;

 private:
  template <bool kFullHead>
  bool AnyOfWith(const char* records, size_t count) const;
  bool AnyOfWide(const char* records, size_t count) const;
  bool AnyInGroup(const char* records, size_t count) const;
  static uint64_t Head(const char* record) {
    uint64_t head;
    std::memcpy(&head, record, sizeof head);
    return head;
  }
  // Not 0 when the first eight bytes of `record` already differ from the name.
  uint64_t HeadDiffers(const char* record) const { return (Head(record) & headMask_) ^ head_; }

  char key_[16] = {};
  size_t length_ = 0;  // the name and its NUL, at most the 13 bytes of the field
  uint64_t head_ = 0, headMask_ = 0;
  bool never_ = false;  // longer than any record's name
  // The key as two records lie in 32 bytes read from one byte in front of the
  // first: its bytes 1 to 13 and 16 to 28, and the bits of those that count.
  char pairKey_[32] = {};
  uint32_t firstBits_ = 0, secondBits_ = 0;
};
