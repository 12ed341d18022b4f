// The name test of the duplicate test; see name_matcher.h.
#include "filebase/name_matcher.h"

#include <algorithm>

NameMatcher::NameMatcher(const std::string& name) {
  // The given name ends at its first NUL, as a C string would.
  size_t length = strnlen(name.c_str(), name.size());
  if (length > sizeof FileIndexRecord::name) {
    never_ = true;
    return;
  }
  std::memcpy(key_, name.data(), length);
  // A shorter name must be followed by the record's NUL; one of 13 bytes fills
  // a field that has none.
  length_ = std::min(length + 1, sizeof FileIndexRecord::name);
  unsigned char mask[8] = {};
  std::memset(mask, 0xFF, std::min<size_t>(length_, sizeof mask));
  std::memcpy(&headMask_, mask, sizeof headMask_);
  std::memcpy(&head_, key_, sizeof head_);
  head_ &= headMask_;
}

template <bool kFullHead>
bool NameMatcher::AnyOfWith(const char* records, size_t count) const {
  // Four records at a time, with one branch for all four.
  // The results are ORed bitwise as numbers, so all four are computed without
  // a branch between them.
  auto same = [this](const char* record) -> unsigned {
    return kFullHead ? Head(record) == head_ : HeadDiffers(record) == 0;
  };
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const char* at = records + i * kIndexRecordSize;
    if (same(at) | same(at + kIndexRecordSize) | same(at + 2 * kIndexRecordSize) |
        same(at + 3 * kIndexRecordSize)) {
      for (size_t k = 0; k < 4; ++k) {
        if (Matches(at + k * kIndexRecordSize)) return true;
      }
    }
  }
  for (; i < count; ++i) {
    if (Matches(records + i * kIndexRecordSize)) return true;
  }
  return false;
}

bool NameMatcher::AnyOf(const char* records, size_t count) const {
  if (never_) return false;
  // For a name of seven characters or more all eight bytes count: no mask.
  if (headMask_ == ~uint64_t{0}) return AnyOfWith<true>(records, count);
  return AnyOfWith<false>(records, count);
}
