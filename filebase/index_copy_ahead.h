// The early copy of the index made on a thread of its own while the filing
// does other work (the pack program runs), and taken at the index step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "filebase/early_index_copy.h"

class IndexCopyAhead {
 public:
  IndexCopyAhead() = default;
  // Waits for the thread; a copy not taken is deleted.
  ~IndexCopyAhead();
  IndexCopyAhead(const IndexCopyAhead&) = delete;
  IndexCopyAhead& operator=(const IndexCopyAhead&) = delete;

  // Opens the index and the node's copy on the calling thread, then makes
  // the copy on a thread of its own, which no signal is sent to. Only when
  // the index stayed unchanged from the last Start to its Take: while other
  // nodes insert meanwhile, such a copy is always outdated at the index step
  // and only adds to the disk's load; the index is then only looked at.
  void Start(const std::string& name, int16_t area);
  // Waits for the copy started for this name and area; nullptr when none
  // was made, it was for another record, or the index has changed since.
  std::unique_ptr<EarlyIndexCopy> Take(const std::string& name, int16_t area);

 private:
  void Join();
  std::unique_ptr<EarlyIndexCopy> copy_;
  std::thread thread_;
};
