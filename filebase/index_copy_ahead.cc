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
  copy_ = std::make_unique<EarlyIndexCopy>();
  opened_ = false;
  const bool withCopy = unchangedLastTime;
  work_ = StartBackgroundWork(
      [this, name, area, withCopy] {
        opened_ = copy_->Open(name, area, withCopy);
        if (opened_ && withCopy) copy_->Make();
      },
      [] {}, Shown::kQuiet);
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
