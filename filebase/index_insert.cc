#include "filebase/index_insert.h"

#include <cstdint>
#include <optional>

#include "filebase/file_index.h"
#include "filebase/index_stream.h"
#include "host/host.h"
#include "support/debug_log.h"

namespace {

// Writes `added` at record position `position` of the copy, followed once
// more by the index's records from that position on: the copy so far equals
// the index, so only its tail moves.
bool InsertBehind(dos::File& index, dos::File& copy, const FileIndexRecord& added,
                  uint64_t position, uint64_t count) {
  int64_t offset = static_cast<int64_t>(position * kIndexRecordSize);
  if (!index.Seek(offset) || !copy.Seek(offset)) return false;
  IndexReader reader(index);
  IndexWriter writer(copy);
  writer.Put(added);
  FileIndexRecord record;
  uint64_t copied = position;
  while (copied < count && reader.Next(record)) {
    writer.Put(record);
    ++copied;
  }
  return copied == count && writer.Flush();
}

}  // namespace

bool CopyIndexInserting(dos::File& index, dos::File& copy, const FileIndexRecord& added) {
  const int16_t area = added.Area();
  const std::string name = added.Name();
  IndexReader reader(index);
  IndexWriter writer(copy);
  int16_t previousArea = 0;
  bool pending = true;
  uint64_t count = 0;
  std::optional<uint64_t> behindArea;  // records up to the area's last one so far
  FileIndexRecord record;
  while (reader.Next(record)) {
    if (record.Area() != previousArea) {
      HostPrintf(".");
      previousArea = record.Area();
    }
    if (pending && record.Area() == area) {
      if (record.CompareName(name) > 0) {
        writer.Put(added);
        pending = false;
      } else {
        behindArea = count + 1;
      }
    }
    writer.Put(record);
    ++count;
  }
  if (reader.Failed()) return false;
  if (reader.BrokenTail() > 0) {
    DebugLogF("%s: %zu bytes at the end make no whole record, dropped", FileIndexPath().c_str(),
              reader.BrokenTail());
  }
  if (pending && behindArea && *behindArea < count) {
    if (!writer.Flush()) return false;
    return InsertBehind(index, copy, added, *behindArea, count);
  }
  if (pending) writer.Put(added);
  return writer.Flush();
}
