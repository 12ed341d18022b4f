/*
 * Reads a file area's record by its number straight from its slot in FILECFG.PRO and cuts the
 * directory out of the raw bytes.
 */
#include "config/file_area.h"

#include "core/path_names.h"
#include "core/run_state.h"
#include "dos/dos.h"

static constexpr size_t kDirectoryOffset = 160;

std::string FileAreaRecord::Directory() const {
  const char* start = reinterpret_cast<const char*>(bytes) + kDirectoryOffset;
  // The bound ends a directory without a NUL at the record's end, after 106 characters.
  size_t length = 0;
  while (kDirectoryOffset + length < kFileAreaRecordSize && start[length] != '\0') ++length;
  return std::string(start, length);
}

int ReadFileArea(int16_t area, FileAreaRecord& record) {
  if (!runState.hostDir || runState.hostDir->empty() || area <= 0) return 0;
  dos::File file;
  if (!file.Open(JoinPath(*runState.hostDir, "FILECFG.PRO"), dos::File::kRead, /*text=*/false)) {
    return 0;
  }
  // A local copy takes the bytes first, so a failed seek or short read leaves the caller's record
  // as it was.
  FileAreaRecord read;
  bool whole = file.Seek(static_cast<int64_t>(area - 1) * kFileAreaRecordSize) &&
               file.Read(read.bytes, kFileAreaRecordSize) == static_cast<long>(kFileAreaRecordSize);
  file.Close();
  if (!whole) return 0;
  record = read;
  return record.bytes[0] != 0 ? 1 : 0;
}
