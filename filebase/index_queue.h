// The records that nodes waiting for the index lock leave beside the index,
// in FILESIDX.QUE, for the node that holds the lock to insert along with its
// own: at many nodes a whole copy of the index and its flush then serve
// every node waiting, where each would otherwise make its own in turn.
//
// The file holds a slot of 16 bytes for each node, at 16 times the node's
// number: a state byte, then the record. The node keeps a lock on its slot
// while its record waits there, so that a record left by a node that died is
// never taken. Every read and write of a slot is made under a short lock on
// the first 16 bytes, so that nobody reads a slot half written.
#pragma once

#include <vector>

#include "dos/dos.h"
#include "filebase/index_record.h"

// A node's record waiting in its slot.
class QueuedIndexRecord {
 public:
  QueuedIndexRecord() = default;
  ~QueuedIndexRecord() { Withdraw(); }
  QueuedIndexRecord(const QueuedIndexRecord&) = delete;
  QueuedIndexRecord& operator=(const QueuedIndexRecord&) = delete;

  // Leaves `record` in the slot of this run's node. False when the run has no
  // node number or the slot cannot be written: the node then inserts its
  // record on its own.
  bool Post(const FileIndexRecord& record);
  // Whether the node that holds the lock has put the record in the index
  // (its rename is done; the directory's flush is not).
  bool Taken();
  // Empties the slot and lets it go.
  void Withdraw();

 private:
  bool ReadSlot(char (&slot)[16]);
  dos::File file_;
  int node_ = 0;
  FileIndexRecord record_{};
  bool posted_ = false;
};

// Under the index lock: the records of the other nodes waiting now, and the
// mark that tells them, once the index holds their records, that they are in.
struct WaitingRecord {
  int node;
  FileIndexRecord record;
};
std::vector<WaitingRecord> WaitingIndexRecords();
void MarkIndexRecordsTaken(const std::vector<WaitingRecord>& taken);
