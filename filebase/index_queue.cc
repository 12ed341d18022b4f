// The records waiting beside the index; see index_queue.h.
#include "filebase/index_queue.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/run_state.h"
#include "filebase/file_index.h"

namespace {

constexpr int64_t kSlotSize = 16;
constexpr int kMostNodes = 9999;
constexpr char kWaiting = 'W';
constexpr char kTaken = 'T';
constexpr char kEmpty = '\0';
constexpr auto kSlotsWait = std::chrono::milliseconds(200);
constexpr auto kSlotsPoll = std::chrono::microseconds(50);

static_assert(kSlotSize == 1 + kIndexRecordSize, "a slot is a state byte and a record");

int ThisNode() {
  const std::string text = NodeText();
  if (text.empty() || text.size() > 4 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  int node = std::stoi(text);
  return node >= 1 && node <= kMostNodes ? node : 0;
}

bool OpenQueue(dos::File& file) {
  const std::string path = FileIndexQueuePath();
  if (file.Open(path, dos::File::kReadWrite, false)) return true;
  dos::File made;
  return made.Open(path, dos::File::kAppend, false) && made.Close() &&
         file.Open(path, dos::File::kReadWrite, false);
}

// The short lock under which slots are read and written. It is held for a
// read or a write of a few bytes; a node that stopped while holding it (a
// process stopped, not dead) is not waited for long, so that the node that
// holds the index lock goes on without the waiting records.
bool HoldSlots(dos::File& file) {
  const auto deadline = std::chrono::steady_clock::now() + kSlotsWait;
  while (!file.TryLockRange(0, kSlotSize)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kSlotsPoll);
  }
  return true;
}

class SlotsHeld {
 public:
  explicit SlotsHeld(dos::File& file) : file_(file), held_(HoldSlots(file)) {}
  ~SlotsHeld() {
    if (held_) file_.UnlockRange(0, kSlotSize);
  }
  explicit operator bool() const { return held_; }

 private:
  dos::File& file_;
  bool held_;
};

bool WriteSlot(dos::File& file, int node, char state, const FileIndexRecord& record) {
  char slot[kSlotSize];
  slot[0] = state;
  std::memcpy(slot + 1, &record, kIndexRecordSize);
  return file.Seek(node * kSlotSize) && file.Write(slot, sizeof slot);
}

bool WriteState(dos::File& file, int node, char state) {
  return file.Seek(node * kSlotSize) && file.Write(&state, 1);
}

}  // namespace

bool QueuedIndexRecord::Post(const FileIndexRecord& record) {
  Withdraw();
  node_ = ThisNode();
  if (node_ == 0 || !OpenQueue(file_) || !file_.TryLockRange(node_ * kSlotSize, kSlotSize)) {
    file_.Close();
    return false;
  }
  record_ = record;
  SlotsHeld held(file_);
  posted_ = held && WriteSlot(file_, node_, kWaiting, record_);
  if (!posted_) file_.Close();
  return posted_;
}

bool QueuedIndexRecord::ReadSlot(char (&slot)[16]) {
  return file_.Seek(node_ * kSlotSize) && file_.Read(slot, sizeof slot) == sizeof slot;
}

bool QueuedIndexRecord::Taken() {
  if (!posted_) return false;
  // A look without the lock first, as the node asks often while it waits;
  // only what that look finds taken is read again under the lock.
  char slot[kSlotSize];
  if (!ReadSlot(slot) || slot[0] != kTaken) return false;
  SlotsHeld held(file_);
  return held && ReadSlot(slot) && slot[0] == kTaken &&
         std::memcmp(slot + 1, &record_, kIndexRecordSize) == 0;
}

void QueuedIndexRecord::Withdraw() {
  if (!posted_) return;
  posted_ = false;
  {
    SlotsHeld held(file_);
    if (held) WriteState(file_, node_, kEmpty);
  }
  file_.Close();
}

std::vector<WaitingRecord> WaitingIndexRecords() {
  std::vector<WaitingRecord> waiting;
  const int own = ThisNode();
  dos::File file;
  if (!file.Open(FileIndexQueuePath(), dos::File::kReadWrite, false)) return waiting;
  std::string slots;
  {
    SlotsHeld held(file);
    if (!held) return waiting;
    const int64_t size = file.Size();
    if (size <= kSlotSize) return waiting;
    slots.resize(static_cast<size_t>(size));
    long got = file.Read(slots.data(), slots.size());
    slots.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  for (int node = 1; (node + 1) * kSlotSize <= static_cast<int64_t>(slots.size()); ++node) {
    const char* slot = slots.data() + node * kSlotSize;
    // A slot whose node holds no lock on it is left by a node that died.
    if (node == own || slot[0] != kWaiting ||
        !file.RangeLockedByOther(node * kSlotSize, kSlotSize)) {
      continue;
    }
    WaitingRecord record{node, {}};
    std::memcpy(&record.record, slot + 1, kIndexRecordSize);
    waiting.push_back(record);
  }
  return waiting;
}

void MarkIndexRecordsTaken(const std::vector<WaitingRecord>& taken) {
  if (taken.empty()) return;
  dos::File file;
  if (!file.Open(FileIndexQueuePath(), dos::File::kReadWrite, false)) return;
  SlotsHeld held(file);
  if (!held) return;
  for (const WaitingRecord& record : taken) {
    // Only a slot that still holds the same record waiting: its node may
    // have withdrawn it meanwhile, and left another there since.
    char slot[kSlotSize];
    if (!file.Seek(record.node * kSlotSize) || file.Read(slot, sizeof slot) != sizeof slot ||
        slot[0] != kWaiting || std::memcmp(slot + 1, &record.record, kIndexRecordSize) != 0) {
      continue;
    }
    WriteState(file, record.node, kTaken);
  }
}
