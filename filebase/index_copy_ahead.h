// The early copy of the index made by the background worker while the pack
// program runs (see core/background_work.h), and taken at the index step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "filebase/early_index_copy.h"

class IndexCopyAhead {
 public:
  IndexCopyAhead() = default;
  // Waits for its background work; a copy not taken is deleted.
  ~IndexCopyAhead();
  IndexCopyAhead(const IndexCopyAhead&) = delete;
  IndexCopyAhead& operator=(const IndexCopyAhead&) = delete;

  // Opens the index and the node's copy, and makes the copy, as quiet
  // background work: during the next outside program. Only when
  // the index stayed unchanged from the last Start to its Take: while other
  // nodes insert meanwhile, such a copy is always outdated at the index step
  // and only adds to the disk's load; the index is then only looked at.
  void Start(const std::string& name, int16_t area);
  // The same on the calling thread, for work that is background work
  // already.
  void MakeHere(const std::string& name, int16_t area);
  // Waits for the copy started for this name and area; nullptr when none
  // was made, it was for another record, or the index has changed since.
  std::unique_ptr<EarlyIndexCopy> Take(const std::string& name, int16_t area);

 private:
  void Join();
  std::unique_ptr<EarlyIndexCopy> copy_;
  uint64_t work_ = 0;
  bool opened_ = false;
};
