// The flushes of the filing steps that the next run looks for in their own
// files: the list entry, the index record and the UPLOAD.LOG line. The disk
// may hold any of them without the others, as the recovery finds each that
// is there and writes each that is not, so each flush starts as soon as its
// step has written, and all of them are waited for together, before the
// received copy is deleted (or before a write of the record that marks them
// done).
#pragma once

#include <string>
#include <vector>

#include "check/filing_record.h"
#include "dos/dos.h"
#include "filebase/appended_text.h"

class FilingFlushes {
 public:
  FilingFlushes() : group_(dos::Current()) {}
  dos::FlushGroup& Group() { return group_; }
  // This run's list entry or log line: flushed, and cut back when its flush
  // fails while it still ends its file.
  // `start`: kAtWait for the last one, which the run flushes itself.
  void Wrote(const AppendedText& text, dos::FlushStart start = dos::FlushStart::kNow);
  // A file whose step a stopped run did: flushed again, as that run may
  // have stopped before its flush.
  void Found(const std::string& path);
  // Waits for every flush. When one failed, this run's entry and line are
  // cut back where nothing stands behind them and the upload is kept for
  // the recovery (the run ends); false when the record on the disk is
  // behind, and the filing then goes on with what was written.
  bool Settle(FilingRecord& record);

 private:
  dos::FlushGroup group_;
  std::vector<AppendedText> written_;
};
