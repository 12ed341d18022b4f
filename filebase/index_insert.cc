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

// Where one added record goes among the index's whole records.
struct Place {
  uint64_t position = 0;  // records of the index in front of it
  int rank = 0;           // among records added at one position
  bool present = false;   // the index holds the same name in the same area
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

// An added record's state during the read of the index.
struct Search {
  std::optional<uint64_t> greater;     // the first greater name of the area
  std::optional<uint64_t> behindArea;  // records up to the area's last one so far
  bool present = false;
};

// One read of the index: finds the place of each of `added` and tells
// `trace` of each run of records of one area. Runs of areas that no added
// record still looks for are passed over with a look at their area alone.
bool FindPlaces(dos::File& index, const std::vector<FileIndexRecord>& added,
                std::vector<Place>& places, uint64_t& records, CopyTrace& trace) {
  std::vector<Search> searches(added.size());
  std::vector<std::string> names;
  for (const FileIndexRecord& record : added) names.push_back(record.Name());
  // Whether a record of `area` still looks for its first greater name.
  auto looking = [&](int16_t area) {
    for (size_t a = 0; a < added.size(); ++a) {
      if (added[a].Area() == area && !searches[a].greater) return true;
    }
    return false;
  };
  IndexReader reader(index);
  int16_t previousArea = 0;
  uint64_t total = 0;  // records read before this block
  const char* block;
  size_t count;
  while (reader.NextBlock(block, count)) {
    for (size_t i = 0; i < count;) {
      const char* record = block + i * kIndexRecordSize;
      int16_t recordArea = RecordArea(record);
      if (recordArea != previousArea) {
        if (trace.onRun) trace.onRun();
        previousArea = recordArea;
      }
      if (!looking(recordArea)) {
        i = EndOfRun(block, i + 1, count);
        continue;
      }
      for (size_t a = 0; a < added.size(); ++a) {
        if (added[a].Area() != recordArea || searches[a].greater) continue;
        int order = CompareRecordName(record, names[a]);
        if (order > 0) {
          searches[a].greater = total + i;
        } else {
          searches[a].behindArea = total + i + 1;
          if (order == 0) searches[a].present = true;
        }
      }
      ++i;
    }
    total += count;
  }
  if (reader.Failed()) return false;
  trace.brokenTail = reader.BrokenTail();
  records = total;
  places.assign(added.size(), {});
  for (size_t a = 0; a < added.size(); ++a) {
    const Search& search = searches[a];
    places[a].present = search.present;
    places[a].position = search.greater.value_or(search.behindArea.value_or(total));
    // At one position: behind the last record of an area first, then in
    // front of the first greater one of another, then areas new at the end.
    places[a].rank = search.greater ? 1 : search.behindArea ? 0 : 2;
  }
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

// Copies the first `records` records of the index into the copy with each
// of `inserts` (in order of their positions) in front of record `position`.
// Up to the first place the index is read straight into the pages to write;
// behind it the copy runs ahead of the index, and the reads go to a buffer of
// their own first, as the page cache copies between places of different
// offsets in a page at half its speed.
struct Insert {
  uint64_t position;
  const FileIndexRecord* record;
};

bool CopyWithRecords(dos::File& index, dos::File& copy, const std::vector<Insert>& inserts,
                     uint64_t records) {
  if (!index.Seek(0)) return false;
  PageWriter out(copy);
  PageBuffer shifted(kCopyBlockSize);
  const uint64_t end = records * kIndexRecordSize;
  uint64_t done = 0;  // bytes of the index copied
  size_t next = 0;    // the first insert not yet written
  while (done < end || next < inserts.size()) {
    while (next < inserts.size() && inserts[next].position * kIndexRecordSize == done) {
      out.Put(inserts[next].record, kIndexRecordSize);
      ++next;
    }
    // A read stops at the place of the next insert.
    uint64_t stop = next < inserts.size() ? inserts[next].position * kIndexRecordSize : end;
    size_t want = static_cast<size_t>(std::min<uint64_t>(kCopyBlockSize, stop - done));
    if (want > 0) {
      char* into = next > 0 ? shifted.data() : out.Space();
      if (index.Read(into, want) != static_cast<long>(want)) return false;
      if (next > 0) {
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
  std::vector<bool> present;
  return CopyIndexInsertingAll(index, copy, {added}, trace, present);
}

bool CopyIndexInsertingAll(dos::File& index, dos::File& copy,
                           const std::vector<FileIndexRecord>& added, CopyTrace& trace,
                           std::vector<bool>& present) {
  std::vector<Place> places;
  uint64_t records = 0;
  if (!FindPlaces(index, added, places, records, trace)) return false;
  present.assign(added.size(), false);
  std::vector<size_t> order;
  for (size_t a = 0; a < added.size(); ++a) {
    present[a] = places[a].present;
    // Twice in the list, the record goes in once.
    for (size_t b = 0; b < a && !present[a]; ++b) {
      present[a] = !present[b] && std::memcmp(&added[a], &added[b], kIndexRecordSize) == 0;
    }
    if (!present[a]) order.push_back(a);
  }
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const Place &pa = places[a], &pb = places[b];
    if (pa.position != pb.position) return pa.position < pb.position;
    if (pa.rank != pb.rank) return pa.rank < pb.rank;
    if (added[a].Area() != added[b].Area()) return added[a].Area() < added[b].Area();
    return added[a].CompareName(added[b].Name()) < 0;
  });
  std::vector<Insert> inserts;
  for (size_t a : order) inserts.push_back({places[a].position, &added[a]});
  return CopyWithRecords(index, copy, inserts, records);
}
