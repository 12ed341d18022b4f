// An unchecked upload is listed, indexed and counted as lying in MOVEDIR, so
// it must really get there: a rename cannot cross drives, and then the file is
// copied into the node's pack directory, marked in the filing record, renamed
// into place and the received copy deleted. A file of that name already in
// MOVEDIR is never overwritten.
#include "check/unchecked_move.h"

#include "check/current_check.h"
#include "check/flushed_copy.h"
#include "check/pack_dir.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "dos/dos.h"

namespace {

// The entry the rename made in MOVEDIR is on the disk, so a power loss after
// the received copy goes cannot take it.
bool EntryOnDisk(const std::string& path) {
  return dos::Current().FlushDirectoryOf(path) == dos::kErrNone;
}

// Across drives: the copy is whole on the disk and marked before it takes
// its name, so that the next run tells it from another node's file of that
// name, as it does for a repacked archive.
bool CopyIntoPlace(FilingRecord& record, const std::string& source,
                   const std::string& destination) {
  if (PreparePackDir().empty()) return false;
  std::string copy = PackedPathOf(record.filedName);
  bool placed = false;
  if (CopyFlushed(source, copy)) {
    MarkStepDone(record, kStepPacked);
    // The rename never replaces: a file of that name that appeared
    // meanwhile stays whole.
    if (dos::Current().Rename(copy, destination) == dos::kErrNone) {
      placed = EntryOnDisk(destination);
      if (!placed) DeleteFile(destination);
    }
  }
  RemovePackDir();
  if (placed) DeleteFile(source);
  return placed;
}

}  // namespace

bool MoveUncheckedFile(FilingRecord& record) {
  std::string source = checkConfig.ulDir + currentCheck.receivedName;
  std::string destination = checkConfig.moveDir + currentCheck.receivedName;
  if (checkConfig.debug) {
    DebugLogF("moving unchecked file : %s - %s", source.c_str(), destination.c_str());
  }
  // The record reaches the disk before the file takes its filed name.
  FlushFilingRecord(record);
  int result = dos::Current().Rename(source, destination);
  if (result == dos::kErrNone) {
    // The received file became the filed one: its data, never flushed by
    // the transfer, reach the disk with its new entry.
    if (dos::Current().FlushFile(destination) == dos::kErrNone && EntryOnDisk(destination)) {
      return true;
    }
    // Back where it came from, so the upload is not lost with the entry.
    dos::Current().Rename(destination, source);
    DebugLogF("unchecked file not flushed : %s", destination.c_str());
    return false;
  }
  if (result == dos::kErrNotSameDevice &&
      dos::KindOf(dos::Current(), destination) == dos::EntryKind::kMissing &&
      CopyIntoPlace(record, source, destination)) {
    return true;
  }
  DebugLogF("unchecked file not placed : %s - %s", source.c_str(), destination.c_str());
  return false;
}
