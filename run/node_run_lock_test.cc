// One run per node: a run on a node whose lock another run holds shows one
// line and returns, the node's files as they were; the next run once the
// node is free goes on as usual.
#include "run/node_run_lock.h"

#include <gtest/gtest.h>

#include "core/catalogue.h"
#include "dos/dos.h"
#include "host/scripted/scenario.h"

namespace {

constexpr const char* kLock = "C:\\PB\\SIV_LOCK.1";
constexpr const char* kMarker = "C:\\PB\\SIV_BUSY.1";
constexpr const char* kReceived = "C:\\UP.1\\HALF.ZIP";

class NodeRunLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.WriteConfig(
        "VERSION 2.10\nULDIR C:\\UP\\\nTESTDIR C:\\TEST\\\nMOVEDIR C:\\FILES\\\n"
        "BADDIR C:\\BAD\\\nDEBUG\n");
    for (const char* dir : {"C:\\UP.1", "C:\\FILES", "C:\\BAD"}) s.MakeDirs(dir);
    s.WriteFile(kReceived, "received by the other run");
    s.WriteFile(kMarker, std::string("Other Caller") + std::string(28, '\0'));
  }

  bool Shown(const char* text) const { return s.host.output.find(text) != std::string::npos; }

  scripted::Scenario s;
};

TEST_F(NodeRunLockTest, BusyNodeTurnsTheRunAwayUntouched) {
  dos::File other;
  ASSERT_TRUE(other.Open(kLock, dos::File::kAppend, false));
  ASSERT_TRUE(other.TryLockRange(0, 1));
  std::string marker = s.ReadFile(kMarker);

  EXPECT_EQ(s.Run(), kEntryExitService);
  EXPECT_TRUE(Shown(MSG_NODE_BUSY));
  EXPECT_EQ(s.ReadFile(kMarker), marker);
  EXPECT_EQ(s.ReadFile(kReceived), "received by the other run");
  EXPECT_EQ(s.Log(), "");
  EXPECT_TRUE(s.host.runs.empty());

  // Once the other run is gone, the node is this caller's: his marker is
  // written and the other caller's file is emptied away for a remote call.
  other.Close();
  s.host.output.clear();
  s.host.AddKeys(" -");
  s.Run();
  EXPECT_FALSE(Shown(MSG_NODE_BUSY));
  EXPECT_FALSE(s.Exists(kReceived));
}

TEST_F(NodeRunLockTest, RunHoldsTheLockUntilItReturns) {
  bool heldDuringRun = false;
  s.host.AddKeys(" -");
  s.host.onPoll = [&] {
    dos::File probe;
    heldDuringRun = probe.Open(kLock, dos::File::kAppend, false) && !probe.TryLockRange(0, 1);
  };
  s.Run();
  EXPECT_TRUE(heldDuringRun);
  dos::File after;
  ASSERT_TRUE(after.Open(kLock, dos::File::kAppend, false));
  EXPECT_TRUE(after.TryLockRange(0, 1));
}

// Without a lock file to open (a host directory it cannot be made in) the
// run is not refused; the log says it went unguarded.
TEST_F(NodeRunLockTest, LockFileThatCannotBeOpenedLetsTheRunGoOn) {
  s.MakeDirs(kLock);
  s.host.AddKeys(" -");
  s.Run();
  EXPECT_FALSE(Shown(MSG_NODE_BUSY));
  bool logged = false;
  for (const std::string& line : s.LogTexts()) {
    logged |= line.find("node lock C:\\PB\\SIV_LOCK.1 cannot be opened") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

}  // namespace
