// The filing steps and their recovery; see filing_steps.h.
#include "check/filing_steps.h"

#include <cstring>
#include <optional>

#include "check/current_check.h"
#include "check/descriptions.h"
#include "check/fault_point.h"
#include "check/file_list.h"
#include "check/filing_failure.h"
#include "check/filing_flushes.h"
#include "check/pack_dir.h"
#include "check/put_aside.h"
#include "check/repack.h"
#include "check/step_sizes.h"
#include "core/background_work.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/run_state.h"
#include "core/status_screen.h"
#include "dos/dos.h"
#include "filebase/file_index.h"
#include "filebase/upload_log.h"
#include "host/host.h"

namespace {

std::string CallerName() { return CallerAsUploader().name; }

int32_t KilobytesOf(const FilingRecord& record) { return static_cast<int32_t>(record.size / 1024); }

// The host counts the filing in its stored record under the filing's key,
// so a count repeated by a recovery adds nothing; the record then notes that
// the host keeps the count.
void UpdateStatistics(FilingRecord& record) {
  UserRecord& user = HostUser();
  HostPrintf("\n\n%s\n", MSG_UPDATING_STATISTICS);
  const char* line = "Updating User data    : %ld Files %ld kBytes";
  if (checkConfig.debug) DebugLogF(line, long{user.uploads}, long{user.uploadKb});
  int32_t kilobytes = KilobytesOf(record);
  int counted = HostCountUpload(1, kilobytes, FilingKey(record).c_str());
  record.countedByKey = counted != kCountNotKept;
  if (counted == kCountedBefore) {
    DebugLogF("%s was counted before the stop", record.filedName.c_str());
    return;
  }
  user.uploads += 1;
  user.uploadKb += kilobytes;
  if (checkConfig.debug) {
    DebugLogF("Filesize              : %ld", long{kilobytes});
    DebugLogF(line, long{user.uploads}, long{user.uploadKb});
  }
}

// Another caller's run finishing the upload counts it in the uploader's
// stored record; the record in memory is this run's caller's and stays as
// it is. A host that cannot reach the uploader's record counts nothing.
void CountForUploader(FilingRecord& record) {
  int counted =
      HostCountUploadFor(record.caller, 1, KilobytesOf(record), FilingKey(record).c_str());
  record.countedByKey = counted != kCountNotKept;
  if (counted == kCountNotKept) {
    DebugLogF("counters of %s not raised for %s", record.caller.c_str(), record.filedName.c_str());
  } else if (counted == kCountedBefore) {
    DebugLogF("%s was counted before the stop", record.filedName.c_str());
  }
}

// The uploader line names the record's caller; a record of an older build
// holds no alias, and his name stands in for it.
Uploader RecordedUploader(const FilingRecord& record) {
  if (record.caller == CallerName()) return CallerAsUploader();
  return {record.caller, record.callerAlias.empty() ? record.caller : record.callerAlias};
}

Description RecordedDescription(const FilingRecord& record) {
  Description description;
  description.source = static_cast<DescSource>(record.descSource);
  description.lines = record.description;
  description.isPrivate = record.isPrivate;
  return description;
}

// MOVEDIR and ULAREA of the run that began a recorded upload, for its recovery.
class RecordedTarget {
 public:
  explicit RecordedTarget(const FilingRecord& record)
      : moveDir_(checkConfig.moveDir), ulArea_(checkConfig.ulArea) {
    checkConfig.moveDir = record.moveDir;
    checkConfig.ulArea = record.ulArea;
  }
  ~RecordedTarget() {
    checkConfig.moveDir = moveDir_;
    checkConfig.ulArea = ulArea_;
  }

 private:
  std::string moveDir_;
  decltype(checkConfig.ulArea) ulArea_;
};

// What a file holds from `offset` on, as it is on the disk.
std::string TailOf(const std::string& path, int64_t offset) {
  dos::File file;
  std::string tail;
  if (offset < 0 || !file.Open(path, dos::File::kRead, false) || !file.Seek(offset)) return tail;
  char block[4096];
  for (long count; (count = file.Read(block, sizeof block)) > 0;) tail.append(block, count);
  return tail;
}

void KeepDescription(FilingRecord& record, const Description& description) {
  record.descSource = static_cast<int>(description.source);
  record.description = description.lines;
  record.isPrivate = description.isPrivate;
}

// The description goes to the record with the sizes of the list and of
// UPLOAD.LOG before their steps, in one write: behind those sizes the next
// run looks for an entry or a line that a stopped run wrote. One the check
// found is in the record from its first write, so a recovery never asks
// the caller for it.
void Describe(FilingRecord& record) {
  if (!record.descriptionFound) KeepDescription(record, TakeDescription(record.filedName));
  NoteStepSizes(record);
  MarkStepDone(record, kStepDescribed);
}

// A step that a stopped run did but could not mark: its text is in the
// file behind the size recorded before it.
bool ListedMeanwhile(const FilingRecord& record) {
  std::string tail = "\n" + TailOf(ListPath(record), record.listSize);
  return tail.find("\n" + record.filedName + " ") != std::string::npos;
}

bool LoggedMeanwhile(const FilingRecord& record) {
  std::string name = record.filedName;
  if (name.size() < 13) name.resize(13, ' ');
  return TailOf(UploadLogPath(), record.logSize).find(" Upload of " + name + " by ") !=
         std::string::npos;
}

void NoteSize(FilingRecord& record, int64_t& field, const std::string& path) {
  field = SizeOf(path);
  record.stored = WriteFilingRecord(record);
}

}  // namespace

FilingRecord NewFilingRecord() {
  // One record per node: a filing behind this upload is finished first.
  FinishBackgroundWork();
  FilingRecord record;
  record.id = NewFilingId();
  record.receivedName = currentCheck.receivedName;
  record.filedName = FiledName();
  record.size = currentCheck.size;
  Uploader caller = CallerAsUploader();
  record.caller = caller.name;
  record.callerAlias = caller.alias;
  record.moveDir = checkConfig.moveDir;
  record.ulArea = checkConfig.ulArea;
  record.unchecked = currentCheck.unchecked;
  record.fingerprint = currentCheck.fingerprint;
  return record;
}

void WriteFirstRecord(FilingRecord& record) {
  record.targetWasFree = !DosFileExists(checkConfig.moveDir + record.filedName);
  if (std::optional<Description> found = FoundDescription(record.filedName)) {
    KeepDescription(record, *found);
    record.descriptionFound = true;
  }
  // Flushed with the "packed" mark, or before an unchecked upload's rename:
  // nothing is filed before then, so a power loss that takes the record
  // leaves the received file to be checked again.
  bool written = WriteFilingRecord(record, /*flushNow=*/false);
  record.stored = written && !record.flushPending;
  if (!written) {
    DebugLogF("filing record %s cannot be written", FilingRecordPath().c_str());
  }
  FaultPoint(0);
}

FilingRecord BeginFiling() {
  FilingRecord record = NewFilingRecord();
  WriteFirstRecord(record);
  return record;
}

namespace {

// Step 3: the entry, its flush left to `flushes`. A list that cannot take
// it puts the upload aside (false).
bool List(FilingRecord& record, FilingFlushes& flushes) {
  if (record.recovered && record.listSize >= 0 && ListedMeanwhile(record)) {
    DebugLogF("%s was listed before the stop", record.filedName.c_str());
    flushes.Found(ListPath(record));
    return true;
  }
  if (record.listSize < 0) NoteSize(record, record.listSize, ListPath(record));
  AppendedText entry;
  if (!AppendListEntryFlushingLater(record.filedName, RecordedDescription(record),
                                    RecordedUploader(record), entry)) {
    return false;
  }
  flushes.Wrote(entry);
  return true;
}

// Step 5: the index record, the flush of the index's directory left to
// `flushes`; the copy `indexCopy` made during the repack serves when the
// index is still the one it was made from.
void Index(FilingRecord& record, FilingFlushes& flushes, IndexCopyAhead* indexCopy) {
  if (checkConfig.ulArea == 0) return;
  // The duplicate test found no record of the name before, so one there is ours.
  if (record.recovered && IsInFileIndex(record.filedName)) {
    flushes.Found(FileIndexPath());
    return;
  }
  if (AddToFileIndex(record.filedName, checkConfig.ulArea,
                     record.fingerprint ? &*record.fingerprint : nullptr, &flushes.Group(),
                     indexCopy) == IndexUpdate::kNotWritten) {
    flushes.Settle(record);
    KeepForRecovery(record, "not added to the index");
  }
}

// Step 7: the UPLOAD.LOG line, its flush left to `flushes`; the moment of
// the line when this run wrote it, for the messages once it is on the disk.
std::optional<std::string> Log(FilingRecord& record, FilingFlushes& flushes) {
  if (record.recovered && record.logSize >= 0 && LoggedMeanwhile(record)) {
    DebugLogF("%s was logged before the stop", record.filedName.c_str());
    flushes.Found(UploadLogPath());
    return std::nullopt;
  }
  // A record of an older build without the log's size: the write that
  // notes it marks the steps before, whose flushes come first.
  if (record.logSize < 0) {
    flushes.Settle(record);
    NoteSize(record, record.logSize, UploadLogPath());
  }
  std::string moment;
  AppendedText line;
  int logged = LogUploadFlushingLater(record.filedName, record.caller, moment, line);
  if (logged == kUploadLogNotWritten) {
    flushes.Settle(record);
    KeepForRecovery(record, "not logged in UPLOAD.LOG");
  }
  if (logged != kUploadLogged) return std::nullopt;
  // Waited for right after: flushed by this run itself, with no thread.
  flushes.Wrote(line, dos::FlushStart::kAtWait);
  return moment;
}

}  // namespace

bool FileOnDisk(FilingRecord& record, FilingFlushes& flushes, IndexCopyAhead* indexCopy) {
  if (!record.Done(kStepDescribed)) {
    Describe(record);
  } else if (!record.stored && !record.recovered) {
    // The "packed" mark that carried the sizes did not reach the disk:
    // written again, now that the upload is in MOVEDIR.
    MarkStepDone(record, kStepDescribed);
  }
  // The description and the sizes are on the disk before any of the steps
  // below writes: behind those sizes the recovery looks for their marks.
  if (!record.Done(kStepListed)) {
    if (!List(record, flushes)) return false;
    MarkStepDone(record, kStepListed);
  }
  if (!record.Done(kStepBanner)) {
    // The repack set the banner before the archive took its name. A record
    // of an older build, which set it here, leaves the filed archive as it
    // is: rewriting it in place is the moment that could lose it. One that
    // such a rewrite lost keeps the received copy.
    if (!record.unchecked) {
      DebugLogF("%s filed without the banner comment", record.filedName.c_str());
      if (!DosFileExists(checkConfig.moveDir + record.filedName)) {
        flushes.Settle(record);
        KeepForRecovery(record, "missing from " + checkConfig.moveDir);
      }
    }
    MarkStepDone(record, kStepBanner);
  }
  DrawStageBar(19, 0x7A);
  HostGotoXY(53, 16);
  HostPrintf("\x02\xFE\xFE");
  HostPrintf("\f");
  if (!record.Done(kStepIndexed)) {
    Index(record, flushes, indexCopy);
    MarkStepDone(record, kStepIndexed);
  }
  return true;
}

void FinishWithHost(FilingRecord& record, FilingFlushes& flushes) {
  if (!record.Done(kStepCounted)) {
    // Another caller's recovery counts the upload as the uploader's, not his.
    if (record.caller == CallerName()) {
      UpdateStatistics(record);
    } else {
      CountForUploader(record);
    }
    // A count kept in memory is marked in the record, with the steps before
    // it: their marks reach the disk first.
    if (!record.countedByKey) flushes.Settle(record);
    MarkStepDone(record, kStepCounted);
  }
  std::optional<std::string> logged;
  if (!record.Done(kStepLogged)) {
    logged = Log(record, flushes);
    MarkStepDone(record, kStepLogged);
  }
  flushes.Settle(record);
  // The messages once the line is on the disk: a line cut back after a
  // failed flush is written again, with them, by the recovery.
  if (logged) NotifyUpload(*logged, record.filedName, record.caller);
}

void EndFiling(FilingRecord& record) {
  // The received copy goes before the record, so a stop between the two
  // leaves nothing to check again; its delete is on the disk before the
  // record goes, so a power loss cannot bring it back without the record.
  const std::string received = checkConfig.ulDir + record.receivedName;
  DeleteFile(received);
  if (dos::Current().FlushDirectoryOf(received) != dos::kErrNone) {
    KeepForRecovery(record, "delete of " + received + " not flushed to the disk");
  }
  RemoveFilingRecord();
}

bool FinishFiling(FilingRecord& record, IndexCopyAhead* indexCopy) {
  FilingFlushes flushes;
  if (!FileOnDisk(record, flushes, indexCopy)) {
    PutAsideUnlisted(record);
    return false;
  }
  FinishWithHost(record, flushes);
  EndFiling(record);
  return true;
}

void FinishRecordedFiling() {
  FilingRecord record;
  if (!ReadFilingRecord(record)) {
    if (dos::KindOf(dos::Current(), FilingRecordPath()) == dos::EntryKind::kFile) {
      DebugLogF("filing record %s is not whole, removed", FilingRecordPath().c_str());
      RemoveFilingRecord();
    }
    return;
  }
  // A put-aside begun is finished as one; nothing of it is filed.
  if (record.Done(kStepPutAside)) return FinishPutAside(record);
  DebugLogF("unfinished filing of %s as %s", record.receivedName.c_str(), record.filedName.c_str());
  RecordedTarget target(record);
  record.recovered = true;
  BeginCheck(record.receivedName, record.size);
  currentCheck.unchecked = record.unchecked;
  const std::string filed = checkConfig.moveDir + record.filedName;
  if (!record.Done(kStepInMoveDir)) {
    // The repack and the unchecked move name the file last, with a rename
    // that never replaces: a file at the filed name, free when the record
    // was written, is this upload, whole. Of a repack, or an unchecked copy
    // across drives, only once the record marks it packed and it has left
    // the pack directory; of an unchecked rename on one drive, once the
    // received file has left ULDIR. Before, a file there is another node's
    // that took the name meanwhile.
    bool packedAndMoved =
        record.Done(kStepPacked) && !DosFileExists(PackedPathOf(record.filedName));
    bool moved = record.targetWasFree && DosFileExists(filed);
    if (record.unchecked) {
      moved = moved && (packedAndMoved || !DosFileExists(checkConfig.ulDir + record.receivedName));
    } else {
      moved = moved && packedAndMoved;
    }
    if (!moved) {
      // What a stopped packer left in the node's pack directory goes with it.
      RemovePackDir();
      RemoveFilingRecord();
      DebugLogF("%s not filed yet, checked again", record.receivedName.c_str());
      return;
    }
    MarkStepDone(record, kStepInMoveDir);
  }
  if (!FinishFiling(record)) {
    rejectReason = RejectNone;
    return;
  }
  DebugLogF("filing of %s as %s finished", record.receivedName.c_str(), record.filedName.c_str());
}
