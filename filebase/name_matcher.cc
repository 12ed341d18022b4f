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

bool NameMatcher::AnyOf(const char* records, size_t count) const {
  if (never_) return false;
  // Four records at a time, with one branch for all four.
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const char* at = records + i * kIndexRecordSize;
    uint64_t a = HeadDiffers(at), b = HeadDiffers(at + kIndexRecordSize),
             c = HeadDiffers(at + 2 * kIndexRecordSize), d = HeadDiffers(at + 3 * kIndexRecordSize);
    if ((a == 0) | (b == 0) | (c == 0) | (d == 0)) {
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
