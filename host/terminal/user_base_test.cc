// The user base: counters of several runs and several nodes add up.
#include "host/terminal/user_base.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class UserBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/user_base_test.XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = (dir_ / "users.sqlite").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string path_;
};

TEST_F(UserBaseTest, NewCallerStartsAtZeroAndRunsAddUp) {
  std::string error;
  {
    UserBase base;
    ASSERT_TRUE(base.Open(path_, error)) << error;
    UserCounters u;
    ASSERT_TRUE(base.Fetch("Joe Caller", "Joey", u, error)) << error;
    EXPECT_EQ(u.uploads, 0);
    EXPECT_EQ(u.uploadKb, 0);
    ASSERT_TRUE(base.AddCounters("Joe Caller", 2, 150, error)) << error;
  }
  UserBase base;
  ASSERT_TRUE(base.Open(path_, error)) << error;
  UserCounters u;
  ASSERT_TRUE(base.Fetch("JOE CALLER", "Joey", u, error)) << error;
  EXPECT_EQ(u.name, "Joe Caller");
  EXPECT_EQ(u.uploads, 2);
  EXPECT_EQ(u.uploadKb, 150);
  ASSERT_TRUE(base.AddCounters("Joe Caller", 1, 10, error));
  std::vector<UserCounters> all;
  ASSERT_TRUE(base.List(all, error));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].uploads, 3);
  EXPECT_EQ(all[0].uploadKb, 160);
  EXPECT_FALSE(base.AddCounters("Nobody", 1, 1, error));
}

TEST_F(UserBaseTest, NodesWritingAtOnceLoseNothing) {
  std::string error;
  {
    UserBase base;
    ASSERT_TRUE(base.Open(path_, error));
    UserCounters u;
    ASSERT_TRUE(base.Fetch("Joe", "", u, error));
  }
  constexpr int kNodes = 6, kRuns = 20;
  std::vector<pid_t> nodes;
  for (int n = 0; n < kNodes; ++n) {
    pid_t pid = fork();
    if (pid == 0) {
      UserBase base;
      std::string e;
      if (!base.Open(path_, e)) _exit(1);
      for (int i = 0; i < kRuns; ++i) {
        UserCounters u;
        if (!base.Fetch("Joe", "", u, e) || !base.AddCounters("Joe", 1, 7, e)) _exit(1);
      }
      _exit(0);
    }
    nodes.push_back(pid);
  }
  for (pid_t pid : nodes) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  UserBase base;
  ASSERT_TRUE(base.Open(path_, error));
  UserCounters u;
  ASSERT_TRUE(base.Fetch("Joe", "", u, error));
  EXPECT_EQ(u.uploads, kNodes * kRuns);
  EXPECT_EQ(u.uploadKb, kNodes * kRuns * 7);
}

}  // namespace
