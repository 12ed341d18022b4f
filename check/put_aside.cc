// The put-aside of an unlisted upload and its recovery; see put_aside.h.
#include "check/put_aside.h"

#include <cctype>

#include "check/bad_dir.h"
#include "check/cannot_file_notice.h"
#include "check/fault_point.h"
#include "check/file_list.h"
#include "check/put_aside_source.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/leave_run.h"
#include "core/path_names.h"
#include "dos/dos.h"

namespace {

bool SameDrive(const std::string& one, const std::string& other) {
  return !one.empty() && !other.empty() && std::toupper(one[0]) == std::toupper(other[0]);
}

std::string FiledPath(const FilingRecord& record) { return record.moveDir + record.filedName; }

int64_t SizeOf(const std::string& path) {
  dos::File file;
  return file.Open(path, dos::File::kRead, false) ? file.Size() : -1;
}

// Which file goes to BADDIR and which is deleted after it.
void Plan(FilingRecord& record) {
  const std::string filed = FiledPath(record);
  const std::string received = checkConfig.ulDir + record.receivedName;
  record.asideDelete.clear();
  if (record.unchecked) {
    record.asideFrom = filed;
  } else if (SameDrive(received, checkConfig.badDir)) {
    // The received file goes, or stays in ULDIR for the next run.
    record.asideFrom = received;
    record.asideDelete = filed;
  } else {
    // The received copy cannot go to BADDIR: the archive is all there is.
    record.asideFrom = filed;
    record.asideDelete = received;
  }
  record.filedSize = SizeOf(filed);
}

void MoveToBadDirOrKeep(const FilingRecord& record, const std::string& path) {
  const std::string name = FileNamePart(path.c_str());
  const std::string dir = path.substr(0, path.size() - name.size());
  std::string storedAs;
  if (!SameDrive(path, checkConfig.badDir) || MoveToBadDir(path, name, storedAs) != dos::kErrNone) {
    DebugLogF("%s kept in %s%s", name.c_str(), dir.c_str(),
              path == FiledPath(record) ? " unlisted" : "");
    return;
  }
  DebugLogF("%s moved to %s", name.c_str(), checkConfig.badDir.c_str());
}

// What the mark says, done where the stop left it undone; then the record
// goes. A delete is on the disk before the record goes, so that a power loss
// cannot bring the file back without it.
void CarryOut(const FilingRecord& record) {
  if (PutAsideFileStillThere(record, record.asideFrom)) {
    MoveToBadDirOrKeep(record, record.asideFrom);
  } else {
    DebugLogF("%s was put aside before the stop", record.asideFrom.c_str());
  }
  FaultPoint(kFaultPutAsideMoved);
  if (!record.asideDelete.empty() && PutAsideFileStillThere(record, record.asideDelete)) {
    DeleteFile(record.asideDelete);
    if (dos::Current().FlushDirectoryOf(record.asideDelete) != dos::kErrNone) {
      DebugLogF("delete of %s not flushed to the disk", record.asideDelete.c_str());
    }
  }
  FaultPoint(kFaultPutAsideDeleted);
  RemoveFilingRecord();
}

}  // namespace

void PutAside(FilingRecord& record) {
  // The disk holds the record with every step so far, or an older copy.
  const bool recordWhole = record.stored;
  Plan(record);
  MarkStepDone(record, kStepPutAside);
  if (!record.stored && recordWhole) {
    // Nothing moves without the mark: the record on the disk, as it was,
    // keeps the upload for the next run, which lists it or puts it aside.
    DebugLogF("%s not listed, the put-aside mark cannot be written, kept for the next run",
              record.filedName.c_str());
    ShowCannotFile();
    LeaveRun(/*deleteMarker=*/false);
  }
  DebugLogF("%s not listed, put aside", record.filedName.c_str());
  if (!record.stored) {
    DebugLogF("%s: the filing record is behind, put aside all the same", record.filedName.c_str());
  }
  ShowCannotFile();
  CarryOut(record);
}

void FinishPutAside(const FilingRecord& record) {
  DebugLogF("unfinished put-aside of %s as %s", record.receivedName.c_str(),
            record.filedName.c_str());
  // The caller whose upload it is hears why it was not filed; another
  // caller's run does its part without a word to him.
  if (record.caller == CallerAsUploader().name) ShowCannotFile();
  CarryOut(record);
  DebugLogF("put-aside of %s finished, not filed", record.filedName.c_str());
}
