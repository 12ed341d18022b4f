// Records that nodes waiting for the index lock leave beside the index: the
// node that holds the lock inserts them with its own in one copy, and only
// records of nodes that still wait.
#include "filebase/index_queue.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/run_state.h"
#include "dos/dos.h"
#include "filebase/file_index.h"
#include "filebase/filebase_fixture.h"
#include "filebase/index_insert.h"

namespace filebase_test {
namespace {

FileIndexRecord Make(const Rec& rec) { return FileIndexRecord::Make(rec.name, rec.area); }

// Runs `work` in a child process as node `node`; its exit code is 0 when
// the work ran to its end.
pid_t StartNode(int node, const std::function<bool()>& work) {
  // From here the child has a copy of the whole test process, so its change of `runState.node` is
  // not seen by the parent.
  pid_t pid = fork();
  if (pid != 0) return pid;
  runState.node = std::to_string(node);
  bool done = false;
  // An exception let out of here would unwind the child into its copy of the test body and run the
  // parent's steps a second time; caught, it leaves `done` false and the exit code 1.
  try {
    done = work();
  } catch (...) {
  }
  // `_exit` runs no destructors and no exit handlers, so the child tears down nothing of the
  // fixture it shares on disk with the parent.
  _exit(done ? 0 : 1);
}

int WaitFor(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child killed by a signal gives 128 plus its number, 137 for SIGKILL (9), so it can't pass
  // for an exit code of 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The limit of 20 seconds turns a condition that never comes true into a failed test instead of a
// hang.
bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::optional<dos::FileStamp> IndexStamp() {
  dos::File index;
  if (!index.Open(FileIndexPath(), dos::File::kRead, false)) return std::nullopt;
  return index.Stamp();
}

// `present` runs parallel to `added`, in the order the records are given, not the order they end
// up in `after`.
struct GroupCase {
  const char* what;
  std::vector<Rec> before;
  std::vector<Rec> added;
  std::vector<Rec> after;
  std::vector<bool> present;
};

// In the second case both records go to byte 15, between B.ZIP and M.ZIP: C.ZIP ends area 5 and so
// goes before A.ZIP, which begins area 6, though its name is greater. In the last case the second
// BETA.ZIP is present because of the first one in the list, ALPHA.ZIP because of the index.
std::vector<GroupCase> GroupCases() {
  return {
      {"two names of one area between the same two records",
       {{"ALPHA.ZIP", 5}, {"GAMMA.ZIP", 5}},
       {{"DELTA.ZIP", 5}, {"BETA.ZIP", 5}},
       {{"ALPHA.ZIP", 5}, {"BETA.ZIP", 5}, {"DELTA.ZIP", 5}, {"GAMMA.ZIP", 5}},
       {false, false}},
      {"behind the last record of one area and in front of the first of the next",
       {{"B.ZIP", 5}, {"M.ZIP", 6}},
       {{"A.ZIP", 6}, {"C.ZIP", 5}},
       {{"B.ZIP", 5}, {"C.ZIP", 5}, {"A.ZIP", 6}, {"M.ZIP", 6}},
       {false, false}},
      {"areas new at the end, each in one run",
       {{"A.ZIP", 1}},
       {{"Y.ZIP", 9}, {"X.ZIP", 8}, {"W.ZIP", 9}},
       {{"A.ZIP", 1}, {"X.ZIP", 8}, {"W.ZIP", 9}, {"Y.ZIP", 9}},
       {false, false, false}},
      {"far apart, the first in front of every record",
       {{"B.ZIP", 1}, {"C.ZIP", 1}, {"D.ZIP", 2}},
       {{"E.ZIP", 2}, {"A.ZIP", 1}},
       {{"A.ZIP", 1}, {"B.ZIP", 1}, {"C.ZIP", 1}, {"D.ZIP", 2}, {"E.ZIP", 2}},
       {false, false}},
      {"a record twice in the list, and one the index holds",
       {{"ALPHA.ZIP", 5}},
       {{"BETA.ZIP", 5}, {"BETA.ZIP", 5}, {"ALPHA.ZIP", 5}},
       {{"ALPHA.ZIP", 5}, {"BETA.ZIP", 5}},
       {false, true, true}},
  };
}

class GroupInsertTest : public FileBaseTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(GroupInsertTest, PutsEveryRecordInItsPlaceInOneCopy) {
  const GroupCase& c = GetParam();
  WriteIndex(c.before);
  std::vector<FileIndexRecord> added;
  for (const Rec& rec : c.added) added.push_back(Make(rec));
  dos::File index, copy;
  ASSERT_TRUE(index.Open(FileIndexPath(), dos::File::kRead, false));
  ASSERT_TRUE(copy.Open(FileIndexCopyPath(), dos::File::kWrite, false));
  CopyTrace trace;
  std::vector<bool> present;
  ASSERT_TRUE(CopyIndexInsertingAll(index, copy, added, trace, present));
  // Closed before the file is read back, so that a failed close shows up here and not as a wrong
  // list of records.
  ASSERT_TRUE(copy.Close());
  EXPECT_EQ(ParseIndex(scenario.ReadFile(FileIndexCopyPath())), c.after);
  EXPECT_EQ(present, c.present);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupInsertTest, ::testing::ValuesIn(GroupCases()),
                         [](const ::testing::TestParamInfo<GroupCase>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // index stands in for `what`, which has spaces and commas.
                           return "Case" + std::to_string(info.index);
                         });

using IndexQueueTest = FileBaseTest;

TEST_F(IndexQueueTest, ANodeWaitingHasItsRecordPutInByTheNodeThatHoldsTheLock) {
  WriteIndex({{"A.ZIP", 1}, {"Z.ZIP", 7}});
  // The waiter starts once the lock is held: a lock taken before the fork
  // would be the child's too.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t waiter = StartNode(3, [&go] {
    char byte;
    return read(go[0], &byte, 1) == 1 && AddToFileIndex("W.ZIP", 1) == IndexUpdate::kAdded;
  });
  dos::File busy;
  ASSERT_TRUE(busy.Open(FileIndexLockPath(), dos::File::kAppend, false) && busy.Lock());
  ASSERT_EQ(write(go[1], "G", 1), 1);
  // One record seen here proves that the waiter has written its slot and holds the lock on it, so
  // it may be stopped now.
  ASSERT_TRUE(Eventually([] { return WaitingIndexRecords().size() == 1; }));
  // The waiter sleeps through the lock's release: this node takes the lock.
  kill(waiter, SIGSTOP);
  // The stopped process keeps its slot's lock, so its record still counts as waiting when this
  // node collects it.
  busy.Close();
  EXPECT_EQ(AddToFileIndex("H.ZIP", 1), IndexUpdate::kAdded);
  // Stamped while the waiter still sleeps: a copy renamed over the index by the waiter later would
  // show as a different state.
  std::optional<dos::FileStamp> holders = IndexStamp();
  kill(waiter, SIGCONT);
  EXPECT_EQ(WaitFor(waiter), 0);
  // H.ZIP and W.ZIP both belong behind A.ZIP, the last record of area 1, and go in there by name,
  // ahead of area 7.
  EXPECT_EQ(Index(), (std::vector<Rec>{{"A.ZIP", 1}, {"H.ZIP", 1}, {"W.ZIP", 1}, {"Z.ZIP", 7}}));
  // The waiter made no copy of its own: the index is still the holder's.
  ASSERT_TRUE(holders && IndexStamp());
  EXPECT_TRUE(IndexStamp()->SameState(*holders));
  // The waiter made its early copy before it waited or left it empty; on finding its record taken
  // it deletes that file.
  EXPECT_FALSE(scenario.Exists("C:\\PB\\IDX_3.$$$"));
  EXPECT_TRUE(WaitingIndexRecords().empty());
}

TEST_F(IndexQueueTest, ARecordLeftByANodeThatDiedIsNotTaken) {
  WriteIndex({{"A.ZIP", 1}});
  // Node 3 left its record and died without taking it back.
  pid_t died = StartNode(3, [] {
    static QueuedIndexRecord left;
    // Leaving here skips `Withdraw`, so the slot still says waiting, while the lock on it goes
    // with the process.
    if (left.Post(FileIndexRecord::Make("D.ZIP", 1))) _exit(0);
    return false;
  });
  // The child must be gone before the slot is looked at, as its lock is what would make the record
  // count.
  ASSERT_EQ(WaitFor(died), 0);
  EXPECT_TRUE(WaitingIndexRecords().empty());
  EXPECT_EQ(AddToFileIndex("H.ZIP", 1), IndexUpdate::kAdded);
  EXPECT_EQ(Index(), (std::vector<Rec>{{"A.ZIP", 1}, {"H.ZIP", 1}}));
}

TEST_F(IndexQueueTest, AMarkForARecordTakenBackMeanwhileMissesTheNextOne) {
  // One process plays both nodes: `Post` and `WaitingIndexRecords` read the node number at each
  // call, while `waiter` keeps the 3 it posted under.
  runState.node = "3";
  QueuedIndexRecord waiter;
  ASSERT_TRUE(waiter.Post(FileIndexRecord::Make("OLD.ZIP", 1)));
  runState.node = "1";
  const std::vector<WaitingRecord> taken = WaitingIndexRecords();
  ASSERT_EQ(taken.size(), 1u);
  runState.node = "3";
  // Posting again withdraws OLD.ZIP and writes NEW.ZIP into the same slot, while `taken` still
  // holds OLD.ZIP.
  ASSERT_TRUE(waiter.Post(FileIndexRecord::Make("NEW.ZIP", 1)));
  runState.node = "1";
  // The slot is waiting but its 15 bytes differ from those in `taken`, so it is left as it is.
  MarkIndexRecordsTaken(taken);
  EXPECT_FALSE(waiter.Taken());
  // A fresh look picks up NEW.ZIP, so this mark matches and reaches the waiter.
  MarkIndexRecordsTaken(WaitingIndexRecords());
  EXPECT_TRUE(waiter.Taken());
}

TEST_F(IndexQueueTest, ARunWithoutANodeNumberInsertsAlone) {
  // Without a number there is no slot to write: `Post` fails before it opens the queue file, and
  // `Taken` then answers false without a read.
  runState.node.reset();
  QueuedIndexRecord record;
  EXPECT_FALSE(record.Post(FileIndexRecord::Make("A.ZIP", 1)));
  EXPECT_FALSE(record.Taken());
}

}  // namespace
}  // namespace filebase_test
