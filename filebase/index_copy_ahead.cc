// The early copy of the index on a thread of its own; see index_copy_ahead.h.
#include "filebase/index_copy_ahead.h"

#include "core/background_work.h"
#include "core/file_utils.h"
#include "filebase/file_index.h"

namespace {
// Whether the index stayed unchanged from the last Start to its Take.
bool unchangedLastTime = true;
}  // namespace

IndexCopyAhead::~IndexCopyAhead() {
  Join();
  if (copy_ && opened_) DeleteFile(FileIndexCopyPath());
}

void IndexCopyAhead::Start(const std::string& name, int16_t area) {
  Join();
  work_ = StartBackgroundWork([this, name, area] { MakeHere(name, area); }, [] {}, Shown::kQuiet);
}

void IndexCopyAhead::MakeHere(const std::string& name, int16_t area) {
  copy_ = std::make_unique<EarlyIndexCopy>();
  opened_ = copy_->Open(name, area, unchangedLastTime);
  if (opened_ && unchangedLastTime) copy_->Make();
}

std::unique_ptr<EarlyIndexCopy> IndexCopyAhead::Take(const std::string& name, int16_t area) {
  Join();
  std::unique_ptr<EarlyIndexCopy> copy = std::move(copy_);
  if (!copy || !opened_ || copy->Name() != name || copy->Area() != area) return nullptr;
  unchangedLastTime = copy->IndexUnchanged();
  if (!unchangedLastTime || !copy->Made()) return nullptr;
  return copy;
}

void IndexCopyAhead::Join() { AwaitBackgroundWork(work_); }
