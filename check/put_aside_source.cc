// Where the files of an interrupted put-aside are; see put_aside_source.h.
#include "check/put_aside_source.h"

#include "check/current_check.h"
#include "core/path_names.h"
#include "dos/dos.h"
#include "filebase/file_index.h"

namespace {

// Gives -1 for a file that cannot be opened, so such a file does not pass for one with a recorded
// size of zero or more.
int64_t SizeOf(const std::string& path) {
  dos::File file;
  return file.Open(path, dos::File::kRead, false) ? file.Size() : -1;
}

bool OursInMoveDir(const FilingRecord& record, const std::string& path) {
  return DosFileExists(path) && SizeOf(path) == record.filedSize &&
         !IsInFileIndex(record.filedName);
}

}  // namespace

bool PutAsideFileStillThere(const FilingRecord& record, const std::string& path) {
  if (path == record.moveDir + record.filedName) return OursInMoveDir(record, path);
  return DosFileExists(path);
}

std::optional<bool> PutAsideSourceThere(const std::string& name) {
  FilingRecord record;
  // Without a readable record that carries the put-aside mark there is no asideFrom to compare
  // `name` with, and the answer is nothing rather than false.
  if (!ReadFilingRecord(record) || !record.Done(kStepPutAside)) return std::nullopt;
  if (name != FileNamePart(record.asideFrom.c_str())) return std::nullopt;
  return PutAsideFileStillThere(record, record.asideFrom);
}
