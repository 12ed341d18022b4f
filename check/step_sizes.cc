// The filing's list and log, and their sizes; see step_sizes.h.
#include "check/step_sizes.h"

#include "check/fault_point.h"
#include "core/check_config.h"
#include "core/path_names.h"
#include "core/run_state.h"

std::string ListPath(const FilingRecord& record) {
  return checkConfig.moveDir + (record.isPrivate ? "FILES.PVT" : "FILES.BBS");
}

std::string UploadLogPath() { return JoinPath(runState.hostDir.value_or(""), "UPLOAD.LOG"); }

int64_t SizeOf(const std::string& path) { return dos::SizeOfFile(dos::Current(), path); }

// Both sizes must be taken before the entry and the log line are written, or a search starting
// behind them would miss what a stopped run added.
void NoteStepSizes(FilingRecord& record) {
  record.listSize = SizeOf(ListPath(record));
  record.logSize = SizeOf(UploadLogPath());
}

void MarkPackedAndDescribed(FilingRecord& record, dos::FlushGroup& flushes) {
  // Once the step is marked, the sizes noted earlier are kept.
  const bool described = record.descriptionFound && !record.Done(kStepDescribed);
  if (described) {
    FaultPoint(kStepNotMarked | kStepDescribed);
    NoteStepSizes(record);
    record.steps |= kStepDescribed;
  }
  // The sizes and the described bit are set before this call, so one mark carries them all.
  MarkStepDone(record, kStepPacked, flushes);
  if (described) FaultPoint(kStepDescribed);
}
