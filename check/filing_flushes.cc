// The filing's grouped flushes; see filing_flushes.h.
#include "check/filing_flushes.h"

#include <algorithm>

#include "check/filing_failure.h"
#include "core/debug_log.h"

void FilingFlushes::Wrote(const AppendedText& text, dos::FlushStart start) {
  AddFlushesOf(text, group_, start);
  written_.push_back(text);
}

void FilingFlushes::Found(const std::string& path) {
  group_.AddFile(path);
  group_.AddDirectoryOf(path);
}

bool FilingFlushes::Settle(FilingRecord& record) {
  const std::vector<std::string> failed = group_.Wait();
  const std::vector<AppendedText> written = std::move(written_);
  written_.clear();
  if (failed.empty()) return true;
  // Cut back only for a recovery that will write it again: with the record
  // behind, the filing goes on, and what is written stays.
  if (record.stored) {
    for (const AppendedText& text : written) {
      if (std::find(failed.begin(), failed.end(), text.path) == failed.end()) continue;
      if (CutBackWhileLast(text)) {
        DebugLogF("%s cut back to %lld bytes", text.path.c_str(),
                  static_cast<long long>(text.before));
      }
    }
  }
  KeepForRecovery(record, failed.front() + " not flushed to the disk");
  return false;
}
