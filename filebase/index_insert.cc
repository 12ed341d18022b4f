#include "filebase/index_insert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "filebase/index_stream.h"

namespace {

// The copy's blocks: twice the reader's, as larger writes cost the page cache
// less and the copy's bytes are not looked at.
constexpr size_t kCopyBlockSize = 2 * kIndexBlockSize;

// Where the added record goes among the index's whole records.
struct Place {
  uint64_t records = 0;   // whole records in the index
  uint64_t position = 0;  // records in front of the added one
};

bool SameArea(const char* record, const char* other) {
  return std::memcmp(record + sizeof FileIndexRecord::name, other + sizeof FileIndexRecord::name,
                     sizeof FileIndexRecord::area) == 0;
}

// The first of `count` records from `from` on that is not of the area of
// the record in front of `from`.
size_t EndOfRun(const char* records, size_t from, size_t count) {
  const char* first = records + (from - 1) * kIndexRecordSize;
  while (from < count && SameArea(records + from * kIndexRecordSize, first)) ++from;
  return from;
}

// One read of the index: finds the place of `added` and tells `trace` of
// each run of records of one area. Runs of other areas, and of its own once
// the place is found, are passed over with a look at their area alone.
bool FindPlace(dos::File& index, const FileIndexRecord& added, Place& place, CopyTrace& trace) {
  const int16_t area = added.Area();
  const std::string name = added.Name();
  IndexReader reader(index);
  int16_t previousArea = 0;
  uint64_t total = 0;                  // records read before this block
  std::optional<uint64_t> greater;     // the first greater name of the area
  std::optional<uint64_t> behindArea;  // records up to the area's last one so far
  const char* records;
  size_t count;
  while (reader.NextBlock(records, count)) {
    for (size_t i = 0; i < count;) {
      const char* record = records + i * kIndexRecordSize;
      int16_t recordArea = RecordArea(record);
      if (recordArea != previousArea) {
        if (trace.onRun) trace.onRun();
        previousArea = recordArea;
      }
      if (greater || recordArea != area) {
        i = EndOfRun(records, i + 1, count);
        continue;
      }
      if (CompareRecordName(record, name) > 0) {
        greater = total + i;
      } else {
        behindArea = total + i + 1;
      }
      ++i;
    }
    total += count;
  }
  if (reader.Failed()) return false;
  trace.brokenTail = reader.BrokenTail();
  place.records = total;
  place.position = greater.value_or(behindArea.value_or(total));
  return true;
}

// The copy written in whole pages at page edges, only its last bytes
// excepted: the page cache takes such writes in large pieces, and flushes
// them so, where writes across page edges cost it up to half as much again.
class PageWriter {
 public:
  explicit PageWriter(dos::File& copy) : copy_(copy), buffer_(kCapacity) {}
  // Room for a block behind the bytes held.
  char* Space() const { return buffer_.data() + held_; }
  void Took(size_t bytes) { held_ += bytes; }
  void Put(const void* data, size_t bytes) {
    std::memcpy(Space(), data, bytes);
    Took(bytes);
  }
  // Writes the whole pages held and keeps the rest in front.
  bool WritePages() {
    size_t whole = held_ / kPageSize * kPageSize;
    if (whole == 0) return true;
    if (!copy_.Write(buffer_.data(), whole)) return false;
    held_ -= whole;
    std::memmove(buffer_.data(), buffer_.data() + whole, held_);
    return true;
  }
  bool WriteRest() {
    bool written = held_ == 0 || copy_.Write(buffer_.data(), held_);
    held_ = 0;
    return written;
  }

 private:
  // A block behind less than a page and a record.
  static constexpr size_t kCapacity = kCopyBlockSize + kPageSize + kIndexRecordSize;
  dos::File& copy_;
  PageBuffer buffer_;
  size_t held_ = 0;
};

// Copies the first `place.records` records of the index into the copy with
// `added` in front of record `place.position`. Up to that place the index is
// read straight into the pages to write; behind it the copy runs 15 bytes
// ahead of the index, and the reads go to a buffer of their own first, as the
// page cache copies between places of different offsets in a page at half
// its speed.
bool CopyWithRecord(dos::File& index, dos::File& copy, const FileIndexRecord& added,
                    const Place& place) {
  if (!index.Seek(0)) return false;
  PageWriter out(copy);
  PageBuffer shifted(kCopyBlockSize);
  const uint64_t end = place.records * kIndexRecordSize;
  const uint64_t insertAt = place.position * kIndexRecordSize;
  uint64_t done = 0;  // bytes of the index copied
  bool inserted = false;
  while (done < end || !inserted) {
    if (done == insertAt && !inserted) {
      out.Put(&added, kIndexRecordSize);
      inserted = true;
    }
    // A read stops at the place of the added record.
    uint64_t stop = inserted ? end : insertAt;
    size_t want = static_cast<size_t>(std::min<uint64_t>(kCopyBlockSize, stop - done));
    if (want > 0) {
      char* into = inserted ? shifted.data() : out.Space();
      if (index.Read(into, want) != static_cast<long>(want)) return false;
      if (inserted) {
        out.Put(into, want);
      } else {
        out.Took(want);
      }
      done += want;
    }
    if (!out.WritePages()) return false;
  }
  return out.WriteRest();
}

}  // namespace

bool CopyIndexInserting(dos::File& index, dos::File& copy, const FileIndexRecord& added,
                        CopyTrace& trace) {
  Place place;
  return FindPlace(index, added, place, trace) && CopyWithRecord(index, copy, added, place);
}
