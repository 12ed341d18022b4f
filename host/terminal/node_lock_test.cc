// Node locks: the lowest free node is taken, a taken node is never given to
// a second call, and a node is free again the moment its holder is gone.
#include "host/terminal/node_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace {

class NodeLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("node_lock_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "BBSHOST.NOD").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(NodeLockTest, EachCallGetsTheLowestFreeNodeUntilNoneIsLeft) {
  std::string error;
  // An optional, so that reset() can end this holder in the middle of the test.
  std::optional<NodeLock> first(std::in_place);
  // Each object opens the lock file itself, and so they compete like separate calls although they
  // share a process.
  NodeLock second, third, fourth;
  EXPECT_EQ(first->TakeFree(path_, 3, 5, error), 3);
  EXPECT_FALSE(second.Take(path_, 3, error));  // held, even asked by number
  EXPECT_TRUE(second.Take(path_, 4, error));
  EXPECT_EQ(third.TakeFree(path_, 3, 5, error), 5);
  EXPECT_EQ(fourth.TakeFree(path_, 3, 5, error), 0) << "every node is busy";
  {
    NodeLock again;
    EXPECT_EQ(again.TakeFree(path_, 3, 5, error), 0);
  }
  first.reset();
  EXPECT_EQ(fourth.TakeFree(path_, 3, 5, error), 3) << "a node let go is free again";
}

TEST_F(NodeLockTest, ANodeIsFreeWhenItsProcessDies) {
  // The child reports through the pipe once it has tried for the node, so the parent does not look
  // too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    std::string error;
    NodeLock lock;
    char taken = lock.TakeFree(path_, 1, 2, error) == 1 ? 'y' : 'n';
    if (write(ready[1], &taken, 1) != 1) _exit(1);
    pause();  // killed while holding the node
    _exit(0);
  }
  char taken = 0;
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  EXPECT_EQ(taken, 'y');
  std::string error;
  {
    NodeLock busy;
    // Node 1 alone is offered, so the 0 comes from the child's lock.
    EXPECT_EQ(busy.TakeFree(path_, 1, 1, error), 0);
  }
  kill(child, SIGKILL);
  // Once the wait returns, the child's descriptors are closed and its lock is gone with them; a
  // try right after kill() could still find the node held.
  waitpid(child, nullptr, 0);
  NodeLock after;
  EXPECT_EQ(after.TakeFree(path_, 1, 1, error), 1);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(NodeLockTest, AnUnusableLockFileIsAnError) {
  std::string error;
  NodeLock lock;
  // O_CREAT makes a missing file but no missing directory, so opening fails.
  EXPECT_EQ(lock.TakeFree((dir_ / "missing" / "BBSHOST.NOD").string(), 1, 2, error), -1);
  EXPECT_NE(error.find("node lock"), std::string::npos);
}

}  // namespace
