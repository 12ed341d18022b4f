// The node's filing record SIV_PROG.<node> in the host directory, beside the
// busy marker: which received file is being filed under which name, and which
// of its filing steps are done. It is written before the first step (write,
// flush to disk, rename over the old record, flush of the directory) and after
// each step that leaves no trace of its own on the disk (the whole record
// appended and flushed), so that after a crash the next run finishes exactly
// the steps that are missing; it is removed when the upload is done.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/content_fingerprint.h"
#include "dos/dos.h"

enum FilingStep : uint32_t {
  kStepInMoveDir = 1,  // the archive is in MOVEDIR (repacked, or moved unchecked)
  kStepDescribed = 2,  // the description is in the record
  kStepListed = 4,     // the entry is in FILES.BBS or FILES.PVT
  kStepBanner = 8,     // the banner comment is in the packed archive
  kStepIndexed = 16,   // the record is in FILESIDX.PB
  kStepCounted = 32,   // the caller's counters are raised
  kStepLogged = 64,    // UPLOAD.LOG line and messages written
  kStepPacked = 128,   // the repacked archive (or an unchecked upload's copy
                       // across drives) is whole in the pack directory
  // Its list entry did not fit: it goes to BADDIR and is never filed.
  kStepPutAside = 256,
};

struct FilingRecord {
  std::string id;  // this filing's own name, unique on the node
  std::string receivedName;
  std::string filedName;
  uint32_t size = 0;
  std::string caller;       // whose upload it is
  std::string callerAlias;  // his alias, for the list's uploader line
  std::string moveDir;      // MOVEDIR and ULAREA of the run that began it
  int ulArea = 0;
  bool unchecked = false;
  bool targetWasFree = true;  // nothing had the filed name in MOVEDIR before
  uint32_t steps = 0;
  int64_t listSize = -1;  // the list's and UPLOAD.LOG's sizes before their step
  int64_t logSize = -1;
  bool isPrivate = false;
  int descSource = 0;
  std::vector<std::string> description;
  bool descriptionFound = false;  // found by the check, kept from the first write on
  std::optional<ContentFingerprint> fingerprint;  // of the unpacked upload, for the index
  std::string asideFrom;                          // put aside: the file that goes to BADDIR,
  std::string asideDelete;                        // the one deleted after it ("" for none),
  int64_t filedSize = -1;                         // and the filed file's size in MOVEDIR then
  bool recovered = false;                         // finished by a later run (not stored)
  // The host stored the count under the filing's key, which is then its mark
  // (not stored).
  bool countedByKey = false;
  bool appendable = false;  // the file holds only whole copies this run wrote (not stored)
  bool stored = false;      // the last write of the record reached the disk (not stored)
  // The first write is in the file but not flushed yet (not stored).
  bool flushPending = false;

  bool Done(FilingStep step) const { return (steps & step) != 0; }
};

// A new filing's id: random, so that no earlier filing of the node had it.
std::string NewFilingId();
// The name under which the host counts the filing once: the node and the id.
std::string FilingKey(const FilingRecord& record);

std::string FilingRecordPath();
// Writes the record durably; false when it cannot be written. The first
// write of a filing may leave the flush to the next write or to
// FlushFilingRecord (`flushNow` false), which must come before the upload
// takes its filed name: until then a record that a power loss took leaves
// nothing filed.
bool WriteFilingRecord(FilingRecord& record, bool flushNow = true);
// Flushes a first write that was left unflushed (`stored` says whether it
// reached the disk).
void FlushFilingRecord(FilingRecord& record);
// Marks a step done; writes the record again when the step is one the disk
// does not show (the description, the counters).
void MarkStepDone(FilingRecord& record, FilingStep step);
// The same with the record's flush, and that of a first write's rename left
// unflushed, added to `flushes` instead of waited for; once the group is
// waited for, NoteRecordFlushes with the paths it reports failed says
// whether the record reached the disk.
void MarkStepDone(FilingRecord& record, FilingStep step, dos::FlushGroup& flushes);
void NoteRecordFlushes(FilingRecord& record, const std::vector<std::string>& failed);
// Reads the node's record; false when there is none or it is not whole.
bool ReadFilingRecord(FilingRecord& record);
void RemoveFilingRecord();
