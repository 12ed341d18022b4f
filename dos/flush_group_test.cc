/*
 * Checks that FlushGroup runs its flushes side by side and reports the ones that failed. The
 * fixture puts WatchedFlush in place of the system calls; a test then adds DOS paths to a group,
 * calls Wait, and compares what the watch noted with the host paths it expects. The flush threads
 * share the watch under its mutex, and a test reads the results only after Wait has joined them.
 * The last test leaves the hook out and goes through the real calls.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "dos/test_drives.h"

namespace dos {
namespace {

// Stands in for fdatasync and fsync: notes which host path each descriptor
// names and how it was flushed, fails the one named `failing`, and holds
// every call until `expected` calls have begun (or a few seconds passed), so
// that flushes run one after the other show a single call in flight.
struct FlushWatch {
  std::mutex mutex;
  std::condition_variable allBegun;
  std::set<std::pair<std::string, bool>> flushed;  // host path, data only
  std::set<std::string> onCaller;                  // host paths flushed on the test's thread
  // Taken when the fixture is built, on the thread that also runs the test body.
  std::thread::id caller = std::this_thread::get_id();
  std::string failing;
  size_t expected = 0;
  // Only counts up, so once `expected` is reached later calls pass without waiting, until a test
  // resets it.
  size_t begun = 0;
  size_t inFlight = 0;
  size_t mostInFlight = 0;
};

// The hook gets just a descriptor and a flag, so it finds its watch here.
FlushWatch* gWatch = nullptr;

std::string HostPathOf(int fd) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

// wait_for gives up the mutex while it waits, which lets the other flushes in. With four expected,
// three wait and the fourth wakes them, so mostInFlight is 4; run one by one, no two would overlap
// and it would stay 1.
int WatchedFlush(int fd, bool dataOnly) {
  std::unique_lock<std::mutex> lock(gWatch->mutex);
  const std::string path = HostPathOf(fd);
  gWatch->flushed.insert({path, dataOnly});
  if (std::this_thread::get_id() == gWatch->caller) gWatch->onCaller.insert(path);
  ++gWatch->begun;
  gWatch->mostInFlight = std::max(gWatch->mostInFlight, ++gWatch->inFlight);
  gWatch->allBegun.notify_all();
  gWatch->allBegun.wait_for(lock, std::chrono::seconds(5),
                            [] { return gWatch->begun >= gWatch->expected; });
  --gWatch->inFlight;
  // The call is noted in `flushed` before this, so a failing flush still counts as tried. EIO ends
  // it at once, where EINTR would be retried.
  if (!gWatch->failing.empty() && path == gWatch->failing) {
    errno = EIO;
    return -1;
  }
  return 0;
}

class FlushingTogether : public DosDrives {
 protected:
  void SetUp() override {
    DosDrives::SetUp();
    MakeHostDir(C("FILES"));
    MakeHostDir(C("PB"));
    MakeFile(C("FILES/FILES.BBS"), "entry\n");
    MakeFile(C("PB/UPLOAD.LOG"), "line\n");
    MakeFile(C("PB/SIV_PROG.1"), "record\n");
    gWatch = &watch_;
    SetDescriptorFlushForTests(WatchedFlush);
  }
  void TearDown() override {
    // The hook is taken out before gWatch is cleared, since WatchedFlush uses the pointer
    // unchecked.
    SetDescriptorFlushForTests(nullptr);
    gWatch = nullptr;
    DosDrives::TearDown();
  }
  // Three files and a directory, as the filing gives them.
  std::vector<std::string> AddFilingFlushes(FlushGroup& group) {
    group.AddFile("C:\\FILES\\FILES.BBS");
    // FILESIDX.PB is not created by the fixture; a directory flush opens only the directory that
    // would hold it.
    group.AddDirectoryOf("C:\\PB\\FILESIDX.PB");
    group.AddFile("C:\\PB\\UPLOAD.LOG");
    group.AddFile("C:\\PB\\SIV_PROG.1");
    return {"C:\\FILES\\FILES.BBS", "C:\\PB\\FILESIDX.PB", "C:\\PB\\UPLOAD.LOG",
            "C:\\PB\\SIV_PROG.1"};
  }
  std::set<std::pair<std::string, bool>> FilingFlushesOnTheHost() const {
    // /proc/self/fd gives resolved paths, so the expected ones are resolved too.
    auto real = [](const std::string& path) { return std::filesystem::canonical(path).string(); };
    return {{real(C("FILES/FILES.BBS")), true},
            {real(C("PB")), false},
            {real(C("PB/UPLOAD.LOG")), true},
            {real(C("PB/SIV_PROG.1")), true}};
  }

  FlushWatch watch_;
};

TEST_F(FlushingTogether, FlushesEveryFileAndDirectoryItIsGivenAllAtOnce) {
  watch_.expected = 4;
  FlushGroup group(machine_);
  AddFilingFlushes(group);
  EXPECT_TRUE(group.Wait().empty());
  EXPECT_EQ(watch_.flushed, FilingFlushesOnTheHost());
  EXPECT_EQ(watch_.mostInFlight, 4u);
  // The group is empty after the wait, and takes more.
  EXPECT_TRUE(group.Empty());
  group.AddFile("C:\\PB\\UPLOAD.LOG");
  EXPECT_TRUE(group.Wait().empty());
}

// Wait must make its own flush before it joins the threads: the three are held until a fourth call
// begins, so joining first would run out the five seconds and show only three in flight.
TEST_F(FlushingTogether, FlushesOneLeftToTheWaitOnTheCallersThreadBesideTheOthers) {
  watch_.expected = 4;
  FlushGroup group(machine_);
  group.AddFile("C:\\FILES\\FILES.BBS");
  group.AddDirectoryOf("C:\\PB\\FILESIDX.PB");
  group.AddFile("C:\\PB\\UPLOAD.LOG", FlushStart::kAtWait);
  group.AddFile("C:\\PB\\SIV_PROG.1");
  EXPECT_TRUE(group.Wait().empty());
  EXPECT_EQ(watch_.flushed, FilingFlushesOnTheHost());
  EXPECT_EQ(watch_.onCaller,
            std::set<std::string>{std::filesystem::canonical(C("PB/UPLOAD.LOG")).string()});
  EXPECT_EQ(watch_.mostInFlight, 4u);
}

TEST_F(FlushingTogether, ReportsTheFailureOfAnyOneAndStillFlushesTheOthers) {
  const std::vector<std::string> hostPaths = {C("FILES/FILES.BBS"), C("PB"), C("PB/UPLOAD.LOG"),
                                              C("PB/SIV_PROG.1")};
  for (size_t failing = 0; failing < hostPaths.size(); ++failing) {
    watch_.flushed.clear();
    // Left at the count of the round before, `begun` would let every call through without waiting.
    watch_.begun = 0;
    watch_.expected = 4;
    watch_.failing = std::filesystem::canonical(hostPaths[failing]).string();
    FlushGroup group(machine_);
    const std::vector<std::string> added = AddFilingFlushes(group);
    EXPECT_EQ(group.Wait(), std::vector<std::string>{added[failing]}) << hostPaths[failing];
    EXPECT_EQ(watch_.flushed, FilingFlushesOnTheHost()) << hostPaths[failing];
  }
}

TEST_F(FlushingTogether, ReportsWhatCannotBeOpenedInTheOrderGiven) {
  MakeHostDir(C("FILES/SUB"));
  // Just one of the four paths can be opened, so one call is all the hook may wait for. The
  // refusals are kept in the group and come out of Wait in the order added.
  watch_.expected = 1;
  FlushGroup group(machine_);
  group.AddFile("C:\\FILES\\MISSING.ZIP");
  group.AddFile("C:\\FILES\\FILES.BBS");
  group.AddFile("C:\\FILES\\SUB");
  group.AddDirectoryOf("C:\\NOWHERE\\X.ZIP");
  EXPECT_EQ(group.Wait(), (std::vector<std::string>{"C:\\FILES\\MISSING.ZIP", "C:\\FILES\\SUB",
                                                    "C:\\NOWHERE\\X.ZIP"}));
  EXPECT_EQ(watch_.flushed,
            (std::set<std::pair<std::string, bool>>{
                {std::filesystem::canonical(C("FILES/FILES.BBS")).string(), true}}));
}

TEST_F(DosDrives, AGroupFlushesThroughTheSystemCalls) {
  MakeHostDir(C("PB"));
  MakeFile(C("PB/UPLOAD.LOG"), "line\n");
  FlushGroup group(machine_);
  group.AddFile("C:\\PB\\UPLOAD.LOG");
  group.AddDirectoryOf("C:\\PB\\UPLOAD.LOG");
  EXPECT_TRUE(group.Wait().empty());
  EXPECT_EQ(Slurp(C("PB/UPLOAD.LOG")), "line\n");
}

}  // namespace
}  // namespace dos
