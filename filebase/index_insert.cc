#include "filebase/index_insert.h"

#include <cstdint>
#include <optional>

#include "core/debug_log.h"
#include "filebase/file_index.h"
#include "filebase/index_stream.h"
#include "host/host.h"

namespace {

// Writes `added` at record position `position` of the copy, followed once
// more by the index's records from that position on: the copy so far equals
// the index, so only its tail moves.
bool InsertBehind(dos::File& index, dos::File& copy, const FileIndexRecord& added,
                  uint64_t position, uint64_t total) {
  int64_t offset = static_cast<int64_t>(position * kIndexRecordSize);
  if (!index.Seek(offset) || !copy.Seek(offset)) return false;
  if (!copy.Write(&added, kIndexRecordSize)) return false;
  IndexReader reader(index);
  const char* records;
  size_t count;
  uint64_t left = total - position;
  while (left > 0 && reader.NextBlock(records, count)) {
    size_t take = static_cast<size_t>(std::min<uint64_t>(count, left));
    if (!copy.Write(records, take * kIndexRecordSize)) return false;
    left -= take;
  }
  return left == 0;
}

}  // namespace

bool CopyIndexInserting(dos::File& index, dos::File& copy, const FileIndexRecord& added) {
  const int16_t area = added.Area();
  const std::string name = added.Name();
  IndexReader reader(index);
  bool written = true;
  auto put = [&](const void* data, size_t bytes) {
    if (bytes > 0 && written) written = copy.Write(data, bytes);
  };
  int16_t previousArea = 0;
  bool pending = true;
  uint64_t total = 0;                  // records read before this block
  std::optional<uint64_t> behindArea;  // records up to the area's last one so far
  const char* records;
  size_t count;
  while (reader.NextBlock(records, count)) {
    size_t from = 0;  // the first record of the block not written yet
    for (size_t i = 0; i < count; ++i) {
      const char* record = records + i * kIndexRecordSize;
      int16_t recordArea = RecordArea(record);
      if (recordArea != previousArea) {
        HostPrintf(".");
        previousArea = recordArea;
      }
      if (!pending || recordArea != area) continue;
      if (CompareRecordName(record, name) > 0) {
        put(records + from * kIndexRecordSize, (i - from) * kIndexRecordSize);
        put(&added, kIndexRecordSize);
        from = i;
        pending = false;
      } else {
        behindArea = total + i + 1;
      }
    }
    put(records + from * kIndexRecordSize, (count - from) * kIndexRecordSize);
    total += count;
  }
  if (reader.Failed() || !written) return false;
  if (reader.BrokenTail() > 0) {
    DebugLogF("%s: %zu bytes at the end make no whole record, dropped", FileIndexPath().c_str(),
              reader.BrokenTail());
  }
  if (pending && behindArea && *behindArea < total) {
    return InsertBehind(index, copy, added, *behindArea, total);
  }
  if (pending) put(&added, kIndexRecordSize);
  return written;
}
