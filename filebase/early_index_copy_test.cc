// The index's copy made before the lock: it serves only while the index is
// the file it was made from, unwritten; any other change has the copy made
// again under the lock, and a copy left by a stopped run is never renamed.
#include "filebase/early_index_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/background_work.h"
#include "core/catalogue.h"
#include "core/file_utils.h"
#include "dos/dos.h"
#include "filebase/file_index.h"
#include "filebase/filebase_fixture.h"
#include "filebase/index_copy_ahead.h"

namespace filebase_test {
namespace {

const Rec kAlpha{"ALPHA.ZIP", 5}, kBeta{"BETA.ZIP", 5}, kGamma{"GAMMA.ZIP", 5};
const Rec kDelta{"DELTA.ZIP", 5}, kAaaaa{"AAAAA.ZIP", 5};
const std::vector<Rec> kBefore = {kAlpha, kGamma};

enum class Change {
  kNone,
  kRenamedOver,       // another node's copy renamed over it
  kInPlaceOtherSize,  // a host tool rewrote it in place
  kInPlaceSameSize,
  // in place, the same size, in the moment of the write before the copy:
  // the modification time stays the same
  kInPlaceSameSizeAndTime,
};

struct StaleCase {
  const char* what;
  Change change;
  std::vector<Rec> after;  // the index once BETA.ZIP is added
};

std::vector<StaleCase> StaleCases() {
  return {
      {"unchanged", Change::kNone, {kAlpha, kBeta, kGamma}},
      {"renamed over", Change::kRenamedOver, {kAlpha, kBeta, kDelta, kGamma}},
      {"in place, another size", Change::kInPlaceOtherSize, {kAlpha, kBeta, kDelta, kGamma}},
      {"in place, the same size", Change::kInPlaceSameSize, {kAaaaa, kBeta, kGamma}},
      {"in place, the same size and time",
       Change::kInPlaceSameSizeAndTime,
       {kAaaaa, kBeta, kGamma}},
  };
}

class EarlyCopyTest : public FileBaseTest {
 protected:
  std::string HostPathOf(const std::string& dosPath) const {
    return dos::Current().HostPath(dosPath);
  }
  timespec Modified() const {
    struct stat st {};
    stat(HostPathOf(FileIndexPath()).c_str(), &st);
    return st.st_mtim;
  }
  void SetModified(timespec time) const {
    timespec times[2] = {time, time};
    ASSERT_EQ(utimensat(AT_FDCWD, HostPathOf(FileIndexPath()).c_str(), times, 0), 0);
  }
  // The index as a node's last rename left it some seconds ago, or (for the
  // change that keeps the time) written in the clock's present tick: its
  // time a second ahead stands for that, however slow the test runs.
  void WriteIndexBefore(Change change) {
    WriteIndex(kBefore);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec += change == Change::kInPlaceSameSizeAndTime ? 1 : -10;
    SetModified(now);
    FindTheIndexUnchanged();
  }
  // A copy made ahead whose index stayed as it was: the next Start makes
  // its copy again, whatever an earlier test left.
  void FindTheIndexUnchanged() {
    IndexCopyAhead ahead;
    ahead.Start(kBeta.name, kBeta.area);
    FinishBackgroundWork();  // the pack program ran
    ahead.Take(kBeta.name, kBeta.area);
    DeleteFile(FileIndexCopyPath());
  }
  void WriteInPlace(const std::vector<Rec>& records) const {
    std::string bytes = IndexBytes(records);
    int fd = open(HostPathOf(FileIndexPath()).c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  void Apply(Change change) {
    switch (change) {
      case Change::kNone:
        break;
      case Change::kRenamedOver:
        scenario.WriteFile("C:\\PB\\IDX_2.$$$", IndexBytes({kAlpha, kDelta, kGamma}));
        std::filesystem::rename(HostPathOf("C:\\PB\\IDX_2.$$$"), HostPathOf(FileIndexPath()));
        break;
      case Change::kInPlaceOtherSize:
        WriteInPlace({kAlpha, kDelta, kGamma});
        break;
      case Change::kInPlaceSameSize:
        WriteInPlace({kAaaaa, kGamma});
        break;
      case Change::kInPlaceSameSizeAndTime: {
        timespec before = Modified();
        WriteInPlace({kAaaaa, kGamma});
        SetModified(before);
        break;
      }
    }
  }
};

class StaleCopyTest : public EarlyCopyTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleCopyTest, FitsOnlyTheIndexItWasMadeFrom) {
  const StaleCase& c = GetParam();
  WriteIndexBefore(c.change);
  EarlyIndexCopy copy;
  ASSERT_TRUE(copy.Open(kBeta.name, kBeta.area));
  copy.Make();
  Apply(c.change);
  dos::File index;
  ASSERT_TRUE(index.Open(FileIndexPath(), dos::File::kRead, false));
  EXPECT_EQ(copy.Fits(index), c.change == Change::kNone) << c.what;
  // What looks the same to the stamp only bars the copy itself.
  if (c.change != Change::kInPlaceSameSizeAndTime) {
    EXPECT_EQ(copy.IndexUnchanged(), c.change == Change::kNone) << c.what;
  }
}

// The index changes while the node waits for the lock: the copy made before
// is dropped, the record goes into the index as it is then.
TEST_P(StaleCopyTest, IsMadeAgainUnderTheLock) {
  const StaleCase& c = GetParam();
  WriteIndexBefore(c.change);
  dos::File lock;
  ASSERT_TRUE(lock.Open(FileIndexLockPath(), dos::File::kAppend, false) && lock.Lock());
  onPause = [&] {
    if (!lock.IsOpen()) return;
    Apply(c.change);
    lock.Close();
  };
  EXPECT_EQ(AddToFileIndex(kBeta.name, kBeta.area), IndexUpdate::kAdded);
  EXPECT_EQ(Index(), c.after) << c.what;
  EXPECT_NE(Output().find(MSG_INDEX_IN_USE), std::string::npos);
  EXPECT_FALSE(scenario.Exists(FileIndexCopyPath()));
}

// Another node holds the lock: it is about to replace the index, so no copy
// is made before the lock (it would be outdated); the node's copy is only
// created there, and made under the lock from the index that node left.
TEST_F(EarlyCopyTest, NoCopyIsMadeBeforeALockAnotherNodeHolds) {
  WriteIndexBefore(Change::kNone);
  dos::File lock;
  ASSERT_TRUE(lock.Open(FileIndexLockPath(), dos::File::kAppend, false) && lock.Lock());
  const std::string copy = HostPathOf(FileIndexCopyPath());
  bool waited = false;
  onPause = [&] {
    if (!lock.IsOpen()) return;
    struct stat st {};
    waited = true;
    EXPECT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0) << "a copy was made before the lock";
    Apply(Change::kRenamedOver);
    lock.Close();
  };
  EXPECT_EQ(AddToFileIndex(kBeta.name, kBeta.area), IndexUpdate::kAdded);
  EXPECT_TRUE(waited);
  EXPECT_EQ(Index(), (std::vector<Rec>{kAlpha, kBeta, kDelta, kGamma}));
  EXPECT_FALSE(scenario.Exists(FileIndexCopyPath()));
}

// Made during the repack, the copy is dropped before the lock once the index
// has changed, and made again from the index as it is.
TEST_P(StaleCopyTest, AheadIsMadeAgainBeforeTheLock) {
  const StaleCase& c = GetParam();
  WriteIndexBefore(c.change);
  IndexCopyAhead ahead;
  ahead.Start(kBeta.name, kBeta.area);
  FinishBackgroundWork();  // the pack program ran
  Apply(c.change);
  EXPECT_EQ(AddToFileIndex(kBeta.name, kBeta.area, nullptr, nullptr, &ahead), IndexUpdate::kAdded);
  EXPECT_EQ(Index(), c.after) << c.what;
  EXPECT_FALSE(scenario.Exists(FileIndexCopyPath()));
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleCopyTest, ::testing::ValuesIn(StaleCases()),
                         [](const ::testing::TestParamInfo<StaleCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

// The dots of the copy made before the lock are shown on the caller's
// screen under it, one per run of records of one area, as a copy made there.
TEST_F(EarlyCopyTest, ShowsOneMarkPerRunOfAnArea) {
  WriteIndex({{"A.ZIP", 1}, kAlpha, kGamma, {"Z.ZIP", 7}});
  SetModified({Modified().tv_sec - 10, 0});
  FindTheIndexUnchanged();
  IndexCopyAhead ahead;
  ahead.Start(kBeta.name, kBeta.area);
  FinishBackgroundWork();  // the pack program ran
  AddToFileIndex(kBeta.name, kBeta.area, nullptr, nullptr, &ahead);
  EXPECT_EQ(Output(),
            std::string("\n\n\x03") + MSG_INDEX_UPDATING + "\x07\n...\n\n\x06" + MSG_DONE + "\x07");
  EXPECT_EQ(Index(), (std::vector<Rec>{{"A.ZIP", 1}, kAlpha, kBeta, kGamma, {"Z.ZIP", 7}}));
}

// After a copy made during the repack was outdated at the index step, the
// next repack makes none (other nodes are inserting); one that finds the
// index unchanged at its index step brings them back.
TEST_F(EarlyCopyTest, AheadOnlyWhileTheIndexStaysUnchanged) {
  WriteIndexBefore(Change::kNone);
  IndexCopyAhead ahead;
  ahead.Start(kBeta.name, kBeta.area);
  FinishBackgroundWork();  // the pack program ran
  ASSERT_NE(ahead.Take(kBeta.name, kBeta.area), nullptr);

  ahead.Start(kBeta.name, kBeta.area);
  FinishBackgroundWork();  // the pack program ran
  Apply(Change::kRenamedOver);
  EXPECT_EQ(ahead.Take(kBeta.name, kBeta.area), nullptr);

  DeleteFile(FileIndexCopyPath());
  ahead.Start(kBeta.name, kBeta.area);
  FinishBackgroundWork();  // the pack program ran
  EXPECT_FALSE(scenario.Exists(FileIndexCopyPath()));
  EXPECT_EQ(ahead.Take(kBeta.name, kBeta.area), nullptr);

  SetModified({Modified().tv_sec - 10, 0});
  ahead.Start(kBeta.name, kBeta.area);
  FinishBackgroundWork();  // the pack program ran
  EXPECT_NE(ahead.Take(kBeta.name, kBeta.area), nullptr);
}

// A repack that fails or finds its name taken leaves no copy.
TEST_F(EarlyCopyTest, ACopyNotTakenIsDeleted) {
  WriteIndexBefore(Change::kNone);
  {
    IndexCopyAhead ahead;
    ahead.Start(kBeta.name, kBeta.area);
    FinishBackgroundWork();  // the pack program ran
  }
  EXPECT_FALSE(scenario.Exists(FileIndexCopyPath()));
  EXPECT_EQ(Index(), kBefore);
}

// A run killed with its copy made, before the lock: the index stays as it
// was, and the node's next insert writes its own copy over the one left.
TEST_F(EarlyCopyTest, ACopyLeftByAKilledRunIsNeverRenamed) {
  WriteIndexBefore(Change::kNone);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    IndexCopyAhead ahead;
    ahead.Start(kBeta.name, kBeta.area);
    FinishBackgroundWork();  // the pack program ran
    std::unique_ptr<EarlyIndexCopy> copy = ahead.Take(kBeta.name, kBeta.area);
    char byte = copy ? 'M' : 'N';
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  EXPECT_EQ(byte, 'M');
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(ParseIndex(scenario.ReadFile(FileIndexCopyPath())),
            (std::vector<Rec>{kAlpha, kBeta, kGamma}));
  EXPECT_EQ(Index(), kBefore);

  EXPECT_EQ(AddToFileIndex(kDelta.name, kDelta.area), IndexUpdate::kAdded);
  EXPECT_EQ(Index(), (std::vector<Rec>{kAlpha, kDelta, kGamma}));
  EXPECT_EQ(Output().find(MSG_INDEX_IN_USE), std::string::npos);
  EXPECT_FALSE(scenario.Exists(FileIndexCopyPath()));
}

}  // namespace
}  // namespace filebase_test
