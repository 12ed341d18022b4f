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
  // the copy on a thread of its own, which no signal is sent to.
  void Start(const std::string& name, int16_t area);
  // Waits for the copy started for this name and area; nullptr when none
  // was, or it was for another record.
  std::unique_ptr<EarlyIndexCopy> Take(const std::string& name, int16_t area);

 private:
  void Join();
  std::unique_ptr<EarlyIndexCopy> copy_;
  std::thread thread_;
};
