// The name test of the duplicate test; see name_matcher.h.
#include "filebase/name_matcher.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#define UPSIEVE_PAIR_COMPARE 1
#endif

namespace {
// Records ruled out together by the 32-byte compares: eight loads of two.
constexpr size_t kGroup = 16;
}  // namespace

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
  std::memcpy(pairKey_ + 1, key_, length_);
  std::memcpy(pairKey_ + 1 + kIndexRecordSize, key_, length_);
  const uint32_t bits = (uint32_t{1} << length_) - 1;
  firstBits_ = bits << 1;
  secondBits_ = bits << (1 + kIndexRecordSize);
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

bool NameMatcher::AnyOfOneByOne(const char* records, size_t count) const {
  if (never_) return false;
  // For a name of seven characters or more all eight bytes count: no mask.
  if (headMask_ == ~uint64_t{0}) return AnyOfWith<true>(records, count);
  return AnyOfWith<false>(records, count);
}

bool NameMatcher::AnyInGroup(const char* records, size_t count) const {
  for (size_t k = 0; k < count; ++k) {
    if (Matches(records + k * kIndexRecordSize)) return true;
  }
  return false;
}

#ifdef UPSIEVE_PAIR_COMPARE

namespace {
// The bytes of 32 read from `from` that equal the key's, as bytes of all ones.
__attribute__((target("avx2"))) inline __m256i PairBytesEqual(const char* from, __m256i key) {
  return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)), key);
}
}  // namespace

// 32 bytes read from one byte in front of record k hold the name fields of
// records k and k + 1 where pairKey_ holds the name twice. The byte compares
// of eight such reads, sixteen records, are ORed: a record that matches
// leaves all its name bytes set, so a group where neither half has all of
// them set holds no match, and any other group is looked at record by record.
__attribute__((target("avx2"))) bool NameMatcher::AnyOfWide(const char* records,
                                                            size_t count) const {
  if (count == 0) return false;
  // The first record has no byte in front of it in the block.
  if (Matches(records)) return true;
  const __m256i key = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairKey_));
  size_t i = 1;
  // The last read of a group ends at the first byte of the record behind it.
  for (; i + kGroup < count; i += kGroup) {
    const char* at = records + i * kIndexRecordSize - 1;
    // Written out, so that the compiler keeps the eight reads apart at any
    // optimisation level.
    constexpr size_t kPair = 2 * kIndexRecordSize;
    const __m256i seen = _mm256_or_si256(
        _mm256_or_si256(_mm256_or_si256(PairBytesEqual(at, key), PairBytesEqual(at + kPair, key)),
                        _mm256_or_si256(PairBytesEqual(at + 2 * kPair, key),
                                        PairBytesEqual(at + 3 * kPair, key))),
        _mm256_or_si256(_mm256_or_si256(PairBytesEqual(at + 4 * kPair, key),
                                        PairBytesEqual(at + 5 * kPair, key)),
                        _mm256_or_si256(PairBytesEqual(at + 6 * kPair, key),
                                        PairBytesEqual(at + 7 * kPair, key))));
    const uint32_t equal = static_cast<uint32_t>(_mm256_movemask_epi8(seen));
    if (((equal & firstBits_) == firstBits_ || (equal & secondBits_) == secondBits_) &&
        AnyInGroup(records + i * kIndexRecordSize, kGroup)) {
      return true;
    }
  }
  return AnyInGroup(records + i * kIndexRecordSize, count - i);
}

bool NameMatcher::AnyOf(const char* records, size_t count) const {
  static const bool wide = __builtin_cpu_supports("avx2");
  if (never_) return false;
  return wide ? AnyOfWide(records, count) : AnyOfOneByOne(records, count);
}

#else

bool NameMatcher::AnyOfWide(const char* records, size_t count) const {
  return AnyOfOneByOne(records, count);
}

bool NameMatcher::AnyOf(const char* records, size_t count) const {
  return AnyOfOneByOne(records, count);
}

#endif
