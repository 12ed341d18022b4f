// The per-file check pipeline: the fate of one received file, stage by stage,
// while the caller watches the status screen. Every stage after a rejection is
// skipped, except the removal of unwanted files.
#include <memory>

#include "check/age_check.h"
#include "check/archive_check.h"
#include "check/check_result.h"
#include "check/content_dupes.h"
#include "check/current_check.h"
#include "check/descriptions.h"
#include "check/duplicate_notice.h"
#include "check/file_list.h"
#include "check/filed_names.h"
#include "check/filing_behind.h"
#include "check/filing_steps.h"
#include "check/foreign_entries.h"
#include "check/repack.h"
#include "check/test_dir_clear.h"
#include "check/unchecked_move.h"
#include "check/virus_scan.h"
#include "core/background_work.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/run_state.h"
#include "core/status_screen.h"
#include "filebase/file_index.h"
#include "filebase/index_copy_ahead.h"
#include "filebase/upload_log.h"
#include "host/host.h"

namespace {

bool Rejected() { return rejectReason != RejectNone; }

void ShowFileAndSize(const std::string& name, uint32_t size) {
  DrawStatusScreen();
  HostGotoXY(4, 6);
  PrintInColor(0x7F, name.c_str());
  HostSetColor(0x7F);
  HostGotoXY(26, 6);
  HostPrintf("%ld", static_cast<long>(size));
}

bool MatchesUnchecked(const std::string& extension) {
  bool unchecked = false;
  for (const std::string& entry : checkConfig.unchecked) {
    if (extension.find(entry) != std::string::npos) unchecked = true;
  }
  return unchecked;
}

// Work that refers to this call's locals is done before they go, whichever
// way the call ends.
struct WorkDoneOnExit {
  uint64_t id;
  ~WorkDoneOnExit() { AwaitBackgroundWork(id); }
};

// True when the unpacked upload's content is already filed (CONTENTDUPES).
bool TestArchive() {
  if (!FindUploadPacker()) {
    HandleCannotUnpack();
    rejectReason = RejectCannotUnpack;
    return false;
  }
  // What an earlier upload left in the test directory must not become part of this one.
  int cleared = ClearTestDir(checkConfig.testDir);
  if (cleared > 0) {
    DebugLogF("cleared test dir      : %d entries left from before", cleared);
  } else if (cleared < 0) {
    DebugLogF("cannot clear test dir : %s", checkConfig.testDir.c_str());
    HandleCannotUnpack();
    return false;
  }
  int unpacked = UnpackUpload();
  // The upload before is filed by now: the content test below sees it.
  FinishBackgroundWork();
  if (unpacked != 0) {
    // An unpacker stopped by the time limit leaves its partial work behind.
    ClearTestDir(checkConfig.testDir);
    HandleCannotUnpack();
    return false;
  }
  // Links and devices from the archive must not reach any later stage.
  if (!RemoveForeignEntries(checkConfig.testDir)) {
    HandleCannotUnpack();
    return false;
  }
  if (IsContentDuplicate()) {
    ClearTestDir(checkConfig.testDir);
    return true;
  }
  DrawStageBar(11, 0x7A);
  if (IsTooOld()) HandleTooOld();
  return false;
}

}  // namespace

CheckResult CheckUploadedFile(std::string name, uint32_t size, Filing filing) {
  BeginCheck(name, size);
  currentCheck.unchecked = MatchesUnchecked(currentCheck.extension);
  // Filed under another name than received (repacked into DEFAULTEXT), the
  // upload must not land on an archive that is there already.
  std::string filedName = FiledName();
  FinishFilingBehindOf(name, filedName);
  if (IsInFileIndex(name)) return RefuseDuplicate(name);
  if (FiledNameTaken(filedName, filedName == name)) return RefuseDuplicate(filedName);
  // Drawn after what the caller sees of an upload still being filed behind.
  AfterBackgroundWork([name, size] { ShowFileAndSize(name, size); });

  FilingRecord record;
  auto indexCopy = std::make_unique<IndexCopyAhead>();
  if (currentCheck.unchecked) {
    record = BeginFiling();
    if (!MoveUncheckedFile(record)) {
      RemoveFilingRecord();
      // Not filed, as after a failed repack: kept in BADDIR, or left where
      // it was received.
      rejectReason = RejectRepackFailed;
      MoveUnfiledToBadDir();
      return CheckDone;
    }
  } else {
    if (TestArchive()) {
      ShowDuplicate(name);
      DeleteFile(checkConfig.ulDir + name);
      return CheckDuplicate;
    }
    KillListedFiles();
    if (!Rejected()) ScanForViruses();
    if (!Rejected()) ExtractDescFile();
    Repack repack = Repack::kFailed;
    if (!Rejected()) {
      CopyIncludeFile();
      // The description's work file, the record's first write and the
      // index's copy with the record in place are made while the pack
      // program runs, for the index step to take.
      record = NewFilingRecord();
      IndexCopyAhead* ahead = checkConfig.ulArea != 0 ? indexCopy.get() : nullptr;
      WorkDoneOnExit work{StartBackgroundWork(
          [&record, ahead, filedName] {
            WriteWorkFile();
            WriteFirstRecord(record);
            if (ahead) ahead->MakeHere(filedName, checkConfig.ulArea);
          },
          [] {}, Shown::kQuiet)};
      repack = PackUpload(record);
      FinishBackgroundWork();
      // Nothing of the rest asks the caller: it goes on behind the next
      // upload's unpacker.
      if (filing == Filing::kBehindNext && repack == Repack::kDone && !Rejected() &&
          record.descriptionFound) {
        FileBehind(std::move(record), std::move(indexCopy));
        return CheckDone;
      }
      if (repack == Repack::kDone && !Rejected()) repack = NameRepackedUpload(record);
    }
    if (Rejected() || repack == Repack::kNameTaken) {
      RemoveFilingRecord();
      DiscardWorkFile();
      return Rejected() ? CheckDone : RefuseDuplicate(filedName);
    }
  }
  NoteFiled(filedName);

  MarkStepDone(record, kStepInMoveDir);
  if (!FinishFiling(record, indexCopy.get())) return CheckDone;
  HostPrintf("\n\n   %s\n", MSG_WAIT);
  HostPause(runState.terminateAfterCheck ? 1000 : 100);
  return CheckDone;
}
