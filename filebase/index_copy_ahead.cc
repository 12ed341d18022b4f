// The early copy of the index on a thread of its own; see index_copy_ahead.h.
#include "filebase/index_copy_ahead.h"

#include <signal.h>

#include "core/file_utils.h"
#include "filebase/file_index.h"

namespace {
// Whether the index stayed unchanged from the last Start to its Take.
bool unchangedLastTime = true;
}  // namespace

IndexCopyAhead::~IndexCopyAhead() {
  Join();
  if (copy_) DeleteFile(FileIndexCopyPath());
}

void IndexCopyAhead::Start(const std::string& name, int16_t area) {
  Join();
  copy_ = std::make_unique<EarlyIndexCopy>();
  if (!copy_->Open(name, area, unchangedLastTime)) {
    copy_.reset();
    return;
  }
  if (!unchangedLastTime) return;
  // The thread starts with every signal blocked: the host's handlers and
  // waits for its programs expect them on the main thread.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    thread_ = std::thread([copy = copy_.get()] { copy->Make(); });
  } catch (const std::system_error&) {
    // No thread to be had: the insert copies under the lock.
    copy_.reset();
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

std::unique_ptr<EarlyIndexCopy> IndexCopyAhead::Take(const std::string& name, int16_t area) {
  Join();
  std::unique_ptr<EarlyIndexCopy> copy = std::move(copy_);
  if (!copy || copy->Name() != name || copy->Area() != area) return nullptr;
  unchangedLastTime = copy->IndexUnchanged();
  if (!unchangedLastTime || !copy->Made()) return nullptr;
  return copy;
}

void IndexCopyAhead::Join() {
  if (thread_.joinable()) thread_.join();
}
