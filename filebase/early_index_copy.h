// The index's copy with one record in its place, made and flushed before the
// index lock is taken. Under the lock it serves only if the index is still
// the one it was made from; otherwise the insert copies again there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dos/dos.h"
#include "filebase/index_record.h"

class EarlyIndexCopy {
 public:
  // On the calling thread, through the DOS layer: opens the index as it is
  // now and creates the node's copy. False when the copy cannot be created;
  // an index that cannot be opened leaves the copy to be made under the lock.
  // Without `withCopy` the index is only looked at, for IndexUnchanged.
  bool Open(const std::string& name, int16_t area, bool withCopy = true);
  // Reads the index, writes the copy and flushes it. Touches nothing but the
  // two open files, so it may run on a thread of its own.
  void Make();
  // True when `index`, opened at the index's path under the lock, is the
  // file copied, with the size and modification time it had before it was
  // read, and the copy is whole on the disk.
  bool Fits(const dos::File& index) const;
  // On the calling thread: the index at its path is still the file looked
  // at by Open, with the same size and modification time.
  bool IndexUnchanged() const;
  bool Made() const { return made_; }

  const std::string& Name() const { return name_; }
  int16_t Area() const { return area_; }
  // The runs of records of one area the copy passed, one "." each on the
  // caller's screen, and the bytes of a broken tail it dropped.
  int Runs() const { return runs_; }
  size_t BrokenTail() const { return brokenTail_; }

 private:
  std::string name_;
  int16_t area_ = 0;
  // Kept open until the insert ends: no other file takes its inode meanwhile.
  dos::File index_;
  std::optional<dos::FileStamp> stamp_;
  dos::File copy_;
  bool made_ = false;
  int runs_ = 0;
  size_t brokenTail_ = 0;
};
