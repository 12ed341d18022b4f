/*
 * Checks what AddToFileIndex does to the index on disk and to the output. A test writes an index,
 * adds one name with its area, then compares what it reads back with a list built by hand. The
 * cases first cover the place of the added record, then the edges of pages and blocks in large
 * indexes, the temporary copy and its failures, and last an index that is missing or locked. For a
 * held lock, OtherNode keeps it in a child process until Release, which the pause hook or a thread
 * calls while AddToFileIndex is still trying.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/catalogue.h"
#include "dos/dos.h"
#include "filebase/file_index.h"
#include "filebase/filebase_fixture.h"

namespace filebase_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

std::string Updating() { return std::string("\n\n\x03") + MSG_INDEX_UPDATING + "\x07\n"; }
std::string Done() { return std::string("\n\n\x06") + MSG_DONE + "\x07"; }

struct InsertCase {
  const char* what;
  std::vector<Rec> before;
  Rec added;
  std::vector<Rec> after;
  // One dot is expected for each run of records of one area in `before`, except a leading run of
  // area 0; the added record does not count. Areas 5, 2, 5, 3 give 4 dots, areas 0, 0, 1 give 1.
  int dots;
};

// Area 5 has records of other areas on both sides, so a place at either end of the area differs
// from the ends of the index.
const Rec kA{"A.ZIP", 1}, kAlpha{"ALPHA.ZIP", 5}, kGamma{"GAMMA.ZIP", 5}, kZ{"Z.ZIP", 7};

// Built when the cases are instantiated: GCC 12 at -O3 warns wrongly about the
// clean-up of a static array of them.
std::vector<InsertCase> InsertCases() {
  // The expected place is in front of the first record of the same area with a greater name, else
  // behind the last record of that area, else at the end of the index. Records of other areas are
  // not compared by name, and the order on disk is taken as it is, sorted or not.
  return {
      {"between two names of its area",
       {kA, kAlpha, kGamma, kZ},
       {"BETA.ZIP", 5},
       {kA, kAlpha, {"BETA.ZIP", 5}, kGamma, kZ},
       3},
      {"behind the greatest name of its area",
       {kA, kAlpha, kGamma, kZ},
       {"ZETA.ZIP", 5},
       {kA, kAlpha, kGamma, {"ZETA.ZIP", 5}, kZ},
       3},
      {"in front of the smallest name of its area",
       {kA, kAlpha, kGamma, kZ},
       {"AAA.ZIP", 5},
       {kA, {"AAA.ZIP", 5}, kAlpha, kGamma, kZ},
       3},
      {"behind the greatest name of the last area",
       {kA, kAlpha},
       {"ZETA.ZIP", 5},
       {kA, kAlpha, {"ZETA.ZIP", 5}},
       2},
      {"at the end for an area without a record",
       {kA, kAlpha, kGamma, kZ},
       {"NEW.ZIP", 9},
       {kA, kAlpha, kGamma, kZ, {"NEW.ZIP", 9}},
       3},
      {"alone into an empty index", {}, {"NEW.ZIP", 9}, {{"NEW.ZIP", 9}}, 0},
      {"behind the area's last record when the area comes in two runs",
       {kAlpha, {"X.ZIP", 2}, kGamma, {"Y.ZIP", 3}},
       {"ZETA.ZIP", 5},
       {kAlpha, {"X.ZIP", 2}, kGamma, {"ZETA.ZIP", 5}, {"Y.ZIP", 3}},
       4},
      {"in front of the first greater name when the area comes in two runs",
       {kAlpha, {"X.ZIP", 2}, kGamma, {"Y.ZIP", 3}},
       {"BETA.ZIP", 5},
       {kAlpha, {"X.ZIP", 2}, {"BETA.ZIP", 5}, kGamma, {"Y.ZIP", 3}},
       4},
      {"not a second time beside a record of the same name in its area",
       {kAlpha, {"BETA.ZIP", 5}, kGamma},
       {"BETA.ZIP", 5},
       {kAlpha, {"BETA.ZIP", 5}, kGamma},
       1},
      {"beside a record of the same name in another area",
       {kAlpha, {"BETA.ZIP", 5}, kGamma},
       {"BETA.ZIP", 6},
       {kAlpha, {"BETA.ZIP", 5}, kGamma, {"BETA.ZIP", 6}},
       1},
      {"in front of the first greater name of an unsorted area",
       {kGamma, kAlpha},
       {"BETA.ZIP", 5},
       {{"BETA.ZIP", 5}, kGamma, kAlpha},
       1},
      {"with a name of twelve characters; area 0 first shows no mark",
       {{"B.ZIP", 0}, {"D.ZIP", 0}, kA},
       {"ABCDEFGH.ZIP", 0},
       {{"ABCDEFGH.ZIP", 0}, {"B.ZIP", 0}, {"D.ZIP", 0}, kA},
       1},
      {"into an area with a negative number",
       {{"B.ZIP", -2}, kA},
       {"C.ZIP", -2},
       {{"B.ZIP", -2}, {"C.ZIP", -2}, kA},
       2},
  };
}

class InsertTest : public FileBaseTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertTest, PutsTheRecordInItsPlace) {
  const InsertCase& c = GetParam();
  WriteIndex(c.before);
  AddToFileIndex(c.added.name, c.added.area);
  EXPECT_EQ(Index(), c.after);
  // The closing message is expected even where the name was already there and nothing is added.
  EXPECT_EQ(Output(), Updating() + std::string(c.dots, '.') + Done());
  EXPECT_TRUE(scenario.host.pauses.empty());
  EXPECT_FALSE(scenario.Exists(FileIndexCopyPath()));
  EXPECT_TRUE(IsInFileIndex(c.added.name));
}

INSTANTIATE_TEST_SUITE_P(Cases, InsertTest, ::testing::ValuesIn(InsertCases()),
                         [](const ::testing::TestParamInfo<InsertCase>& info) {
                           // Test names may hold only letters, digits and underscores, so the text
                           // in `what` cannot serve. The number counts from 0: Case8 is the ninth
                           // entry, the one with the name already present.
                           return "Case" + std::to_string(info.index);
                         });

using IndexUpdateTest = FileBaseTest;

TEST_F(IndexUpdateTest, OtherRecordsKeepTheirBytes) {
  // The name and its NUL take bytes 0 to 7 of the 13-byte field, so the four bytes set next, 8 to
  // 11, lie behind the end of the name.
  FileIndexRecord odd = FileIndexRecord::Make("ODD.ZIP", 5);
  std::memcpy(odd.name + 8, "JUNK", 4);  // not significant, yet kept as it was
  // Both bytes of this area number differ from zero, so losing or swapping one of them would show.
  FileIndexRecord high = FileIndexRecord::Make("HIGH.ZIP", 0x7F01);
  const std::string before =
      Bytes(FileIndexRecord::Make("ALPHA.ZIP", 5)) + Bytes(odd) + Bytes(high);
  WriteIndex(before);
  AddToFileIndex("BETA.ZIP", 5);
  EXPECT_EQ(IndexOnDisk(), Bytes(FileIndexRecord::Make("ALPHA.ZIP", 5)) +
                               Bytes(FileIndexRecord::Make("BETA.ZIP", 5)) + Bytes(odd) +
                               Bytes(high));
}

TEST_F(IndexUpdateTest, DropsABrokenTailWithADebugLine) {
  // A record takes 15 bytes, so the file has 36: two whole records and 6 bytes over. The new index
  // must hold 45, with the added record in its place and no remainder.
  WriteIndex(IndexBytes({kAlpha, kGamma}) + "BROKEN");
  AddToFileIndex("BETA.ZIP", 5);
  EXPECT_EQ(IndexOnDisk(), IndexBytes({kAlpha, {"BETA.ZIP", 5}, kGamma}));
  EXPECT_THAT(scenario.LogTexts(),
              Contains("C:\\PB\\FILESIDX.PB: 6 bytes at the end make no whole record, dropped"));
}

// 60 areas of 300 names each, F00000.ZIP to F00598.ZIP (even numbers only).
std::vector<Rec> LargeIndex() {
  std::vector<Rec> records;
  for (int area = 1; area <= 60; ++area) {
    for (int i = 0; i < 300; ++i) {
      char name[13];
      // The zeros in front make the order of the names the order of the numbers, and the odd
      // numbers stay free for the tests to insert.
      std::snprintf(name, sizeof name, "F%05d.ZIP", 2 * i);
      records.push_back({name, static_cast<int16_t>(area)});
    }
  }
  return records;
}

TEST_F(IndexUpdateTest, KeepsEveryRecordOfALargeIndex) {
  // Many blocks of reading and writing, and the insertion near the end.
  std::vector<Rec> records = LargeIndex();
  WriteIndex(records);
  AddToFileIndex("F00599.ZIP", 59);
  // The 58 areas in front hold 17,400 records, and F00599 follows all 300 names of area 59: place
  // 17,700, where area 60 begins.
  auto place = records.begin() + 58 * 300 + 300;
  records.insert(place, {"F00599.ZIP", 59});
  EXPECT_EQ(Index(), records);
  EXPECT_EQ(Output(), Updating() + std::string(60, '.') + Done());
}

TEST_F(IndexUpdateTest, InsertsInFrontOfAGreaterNameDeepInALargeIndex) {
  // The place falls inside a later block of the copy, whose records are
  // written around the added one.
  std::vector<Rec> records = LargeIndex();
  WriteIndex(records);
  AddToFileIndex("F00301.ZIP", 30);
  // The 29 areas in front hold 8,700 records, and 151 names of area 30, F00000 to F00300, are
  // smaller: place 8,851, in front of F00302.
  records.insert(records.begin() + 29 * 300 + 151, {"F00301.ZIP", 30});
  EXPECT_EQ(Index(), records);
  EXPECT_EQ(Output(), Updating() + std::string(60, '.') + Done());
}

// Three areas of 15,000 names each, H00000.ZIP to H29998.ZIP (even numbers
// only): 675,000 bytes, written in pages of 4,096 bytes and read in blocks of
// 8,192 records.
std::vector<Rec> ThreeLargeAreas() {
  std::vector<Rec> records;
  for (int area = 1; area <= 3; ++area) {
    for (int i = 0; i < 15000; ++i) {
      char name[13];
      std::snprintf(name, sizeof name, "H%05d.ZIP", 2 * i);
      records.push_back({name, static_cast<int16_t>(area)});
    }
  }
  return records;
}

TEST_F(IndexUpdateTest, InsertsAtTheEdgesOfPagesAndBlocks) {
  // Odd numbers go behind the even one below them; the place counts records.
  auto odd = [](int number) {
    char name[13];
    std::snprintf(name, sizeof name, "H%05d.ZIP", number);
    return std::string(name);
  };
  struct Case {
    const char* what;
    Rec added;
    // The even number 2k is record k of its area, so 2k + 1 goes to k + 1. In area 1, k = 4095
    // gives 4,096, and 4,096 records of 15 bytes fill exactly 15 pages. In area 2, k = 1383 gives
    // 15,000 + 1,384 = 16,384, exactly two blocks.
    size_t place;
  } cases[] = {
      {"in front of the first record", {"A.ZIP", 1}, 0},
      {"in front of the first record of a page", {odd(2 * 4095 + 1), 1}, 4096},
      {"in front of the last record of a page", {odd(2 * 4094 + 1), 1}, 4095},
      {"behind the first record of a block", {odd(2 * 1384 + 1), 2}, 16385},
      {"in front of the first record of a block", {odd(2 * 1383 + 1), 2}, 16384},
      {"in front of the last record of a block", {odd(2 * 1382 + 1), 2}, 16383},
      {"behind the last record of an area in the middle", {"Z.ZIP", 2}, 30000},
      {"behind the last record", {"Z.ZIP", 3}, 45000},
      {"at the end for an area without a record", {"A.ZIP", 4}, 45000},
  };
  for (const Case& c : cases) {
    std::vector<Rec> records = ThreeLargeAreas();
    WriteIndex(records);
    // The cases share one fixture, so the output of the case before would otherwise still stand in
    // front of this one.
    scenario.host.output.clear();
    AddToFileIndex(c.added.name, c.added.area);
    records.insert(records.begin() + static_cast<long>(c.place), c.added);
    // Compared as a bool so that a failure names the case instead of printing the records.
    EXPECT_TRUE(Index() == records) << c.what;
    EXPECT_EQ(Output(), Updating() + "..." + Done()) << c.what;
  }
}

TEST_F(IndexUpdateTest, TheCopyIsTheNodesOwnBesideTheIndex) {
  runState.hostDir = "C:\\BBS.1\\PB\\";
  runState.node = "7";
  // The node's number is in the name of the copy only; the lock file's name has none, so nodes
  // with the same directory meet at one lock.
  EXPECT_EQ(FileIndexCopyPath(), "C:\\BBS.1\\PB\\IDX_7.$$$");
  EXPECT_EQ(FileIndexLockPath(), "C:\\BBS.1\\PB\\FILESIDX.LCK");
  scenario.MakeDirs("C:\\BBS.1\\PB");
  scenario.WriteFile("C:\\BBS.1\\PB\\FILESIDX.PB", IndexBytes({kAlpha}));
  AddToFileIndex("BETA.ZIP", 5);
  EXPECT_EQ(ParseIndex(scenario.ReadFile("C:\\BBS.1\\PB\\FILESIDX.PB")),
            (std::vector<Rec>{kAlpha, {"BETA.ZIP", 5}}));
  EXPECT_FALSE(scenario.Exists("C:\\BBS.1\\PB\\IDX_7.$$$"));
}

TEST_F(IndexUpdateTest, CopyThatCannotBeCreatedLeavesTheIndex) {
  WriteIndex({kAlpha});
  // A directory under the copy's name makes creating the file fail. The output then ends after the
  // first message, with neither dots nor the closing text.
  scenario.MakeDirs("C:\\PB\\IDX_1.$$$");
  AddToFileIndex("BETA.ZIP", 5);
  EXPECT_EQ(Index(), (std::vector<Rec>{kAlpha}));
  EXPECT_EQ(Output(), Updating());
}

TEST_F(IndexUpdateTest, ReadOnlyIndexIsNotReplaced) {
  WriteIndex({kAlpha});
  ASSERT_EQ(dos::Current().SetAttributes("C:\\PB\\FILESIDX.PB", dos::kAttrReadOnly), dos::kErrNone);
  AddToFileIndex("BETA.ZIP", 5);
  EXPECT_EQ(Index(), (std::vector<Rec>{kAlpha}));
  // The copy must not stay behind when it cannot take the index's place.
  EXPECT_FALSE(scenario.Exists(FileIndexCopyPath()));
}

// Another node holding the index lock, in a process of its own.
class OtherNode {
 public:
  // Returns only after the child has reported whether it got the lock. If a pipe or the fork
  // fails, locked_ stays false and pid_ is not positive, so Release does nothing.
  OtherNode() {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must not keep this writing end: its read below ends only when the last one is
      // closed, so it would wait for itself and Release would hang in waitpid.
      close(release_[1]);
      dos::File lock;
      bool locked = lock.Open(FileIndexLockPath(), dos::File::kAppend, false) && lock.Lock();
      char byte = locked ? 'L' : 'F';
      if (write(ready[1], &byte, 1) != 1) _exit(1);
      // Nothing is ever written to this pipe; the read returns 0 when the parent closes its end.
      // Until then `lock` stays open.
      if (read(release_[0], &byte, 1) < 0) _exit(1);
      // Leaves without the exit handlers and destructors inherited from the test process; the
      // system closes the lock file.
      _exit(0);
    }
    // With the parent's writing end closed, a child that dies before reporting gives end of file
    // here instead of a read that blocks forever.
    close(ready[1]);
    close(release_[0]);
    char byte = 0;
    locked_ = read(ready[0], &byte, 1) == 1 && byte == 'L';
    close(ready[0]);
  }
  ~OtherNode() { Release(); }
  bool Locked() const { return locked_; }
  // Waits for the child to end, so the lock file is closed when this returns. Setting pid_ to -1
  // lets the destructor call it again without effect.
  void Release() {
    if (pid_ <= 0) return;
    close(release_[1]);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool locked_ = false;
};

enum class InUse { IndexMissing, LockHeld };

struct WaitCase {
  InUse cause;
  // Tries count from 1 with a pause between two of them, so try 3 comes after 2 pauses.
  int opensAtTry;  // 0: never
};

class InUseWaitTest : public FileBaseTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(InUseWaitTest, ShowsTheCountdownAndGoesOn) {
  const WaitCase c = GetParam();
  const std::vector<Rec> before = {kAlpha, kGamma};
  std::unique_ptr<OtherNode> other;
  if (c.cause == InUse::LockHeld) {
    WriteIndex(before);
    other = std::make_unique<OtherNode>();
    ASSERT_TRUE(other->Locked());
  }
  onPause = [&] {
    // The pause under way is already counted in the list. For 0 the right side is -1, which no
    // size equals, so the cause stays.
    if (static_cast<int>(scenario.host.pauses.size()) != c.opensAtTry - 1) return;
    if (c.cause == InUse::IndexMissing) WriteIndex(before);
    if (c.cause == InUse::LockHeld) other->Release();
  };
  AddToFileIndex("BETA.ZIP", 5);

  std::string countdown;
  // Giving up takes 20 tries and so 19 pauses. The countdown shows 11 less the number of the
  // retry, but not below 1: retry 1 shows 10, retry 10 and those after it show 1.
  int retries = c.opensAtTry ? c.opensAtTry - 1 : 19;
  for (int retry = 1; retry <= retries; ++retry)
    countdown += std::to_string(std::max(11 - retry, 1)) + " ";
  EXPECT_EQ(scenario.host.pauses, std::vector<uint32_t>(retries, 1000));
  if (c.opensAtTry) {
    // The single dot stands for area 5, the one area in `before`.
    EXPECT_EQ(Output(), Updating() + MSG_INDEX_IN_USE + countdown + "." + Done());
    EXPECT_EQ(Index(), (std::vector<Rec>{kAlpha, {"BETA.ZIP", 5}, kGamma}));
  } else {
    EXPECT_EQ(Output(), Updating() + MSG_INDEX_IN_USE + countdown);
    EXPECT_EQ(countdown, "10 9 8 7 6 5 4 3 2 1 1 1 1 1 1 1 1 1 1 ");
    if (c.cause == InUse::LockHeld) {
      EXPECT_EQ(Index(), before);
    } else {
      EXPECT_FALSE(scenario.Exists("C:\\PB\\FILESIDX.PB"));
    }
  }
  EXPECT_FALSE(scenario.Exists(FileIndexCopyPath()));
}

// Opening at try 20 frees the lock in the last pause, which must still be in time.
INSTANTIATE_TEST_SUITE_P(Cases, InUseWaitTest,
                         ::testing::Values(WaitCase{InUse::IndexMissing, 3},
                                           WaitCase{InUse::IndexMissing, 0},
                                           WaitCase{InUse::LockHeld, 3},
                                           WaitCase{InUse::LockHeld, 0},
                                           WaitCase{InUse::LockHeld, 20}));

// A host whose pauses are instant (a pause factor of 0) still waits for
// another node's short update instead of giving up on the index.
TEST_F(IndexUpdateTest, WaitsForAShortUpdateOfAnotherNodeWithoutPauses) {
  WriteIndex({kAlpha, kGamma});
  OtherNode other;
  ASSERT_TRUE(other.Locked());
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    other.Release();
  });
  AddToFileIndex("BETA.ZIP", 5);
  // Must come before `other` goes out of scope, since the thread uses it, and a thread destroyed
  // without a join ends the program.
  release.join();
  EXPECT_EQ(Index(), (std::vector<Rec>{kAlpha, {"BETA.ZIP", 5}, kGamma}));
}

// A node slowed down by a busy machine may hold the index for seconds: the
// retries are a second apart in real time even when the pauses are instant,
// so the record is still added.
TEST_F(IndexUpdateTest, WaitsSecondsForASlowNodeWithoutPauses) {
  WriteIndex({kAlpha, kGamma});
  OtherNode other;
  ASSERT_TRUE(other.Locked());
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    other.Release();
  });
  AddToFileIndex("BETA.ZIP", 5);
  release.join();
  EXPECT_EQ(Index(), (std::vector<Rec>{kAlpha, {"BETA.ZIP", 5}, kGamma}));
  // Retries a second apart need about four pauses to outlast 3.5 seconds. Without real waiting,
  // the 19 retries would be used up long before the release.
  EXPECT_LE(scenario.host.pauses.size(), 5u);
}

}  // namespace
}  // namespace filebase_test
