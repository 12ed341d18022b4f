// The user base: counters of several runs and several nodes add up; login
// records live beside them, and a base of an older bbshost keeps its rows.
#include "host/terminal/user_base.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "host/host.h"
#include "host/terminal/filing_count.h"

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

// A node whose count finds another node's transaction open (here held far
// longer than any commit takes) waits it out and counts, instead of failing
// or giving up early; the base then holds both.
TEST_F(UserBaseTest, CountWaitsForAnotherNodesTransaction) {
  std::string error;
  UserBase base;
  ASSERT_TRUE(base.Open(path_, error)) << error;
  UserCounters u;
  ASSERT_TRUE(base.Fetch("Joe", "", u, error)) << error;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path_.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE users SET uploads = uploads + 1", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
      _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    usleep(300 * 1000);
    _exit(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 1);
  }
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  bool before = true;
  EXPECT_TRUE(base.CountFiling("Joe", "node 1 filing 1 as A.ZIP", 1, 5, before, error)) << error;
  EXPECT_FALSE(before);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(base.Fetch("Joe", "", u, error)) << error;
  EXPECT_EQ(u.uploads, 2);
  EXPECT_EQ(u.uploadKb, 5);
}

// A filing counted again (a recovery after a crash between the count and its
// mark) adds nothing; another filing adds its own; the key outlives the
// connection that stored it.
TEST_F(UserBaseTest, FilingIsCountedOnceUnderItsKey) {
  std::string error;
  struct Count {
    const char* key;
    int64_t kilobytes;
    bool before;  // counted already
  } counts[] = {
      {"node 1 filing 00ab as A.ZIP", 40, false},
      {"node 1 filing 00ab as A.ZIP", 40, true},
      {"node 2 filing 00ab as A.ZIP", 5, false},
      {"node 1 filing 00cd as B.ZIP", 3, false},
  };
  for (const Count& c : counts) {
    SCOPED_TRACE(c.key);
    UserBase base;
    ASSERT_TRUE(base.Open(path_, error)) << error;
    UserCounters u;
    ASSERT_TRUE(base.Fetch("Joe", "", u, error)) << error;
    bool before = !c.before;
    ASSERT_TRUE(base.CountFiling("Joe", c.key, 1, c.kilobytes, before, error)) << error;
    EXPECT_EQ(before, c.before);
  }
  UserBase base;
  ASSERT_TRUE(base.Open(path_, error));
  UserCounters u;
  ASSERT_TRUE(base.Fetch("Joe", "", u, error));
  EXPECT_EQ(u.uploads, 3);
  EXPECT_EQ(u.uploadKb, 48);
  // A caller the base does not know is not counted, and his key not kept.
  bool before = false;
  EXPECT_FALSE(base.CountFiling("Nobody", "node 1 filing 00ef as C.ZIP", 1, 1, before, error));
  EXPECT_TRUE(base.CountFiling("Joe", "node 1 filing 00ef as C.ZIP", 1, 1, before, error));
  EXPECT_FALSE(before);
}

// A run keeps its base open and counts every filing with the same prepared
// statements: counts of another node, a failed count and a change of the
// schema by another process in between are all seen.
TEST_F(UserBaseTest, OneOpenBaseCountsEveryFilingOfItsRun) {
  std::string error;
  UserBase base, otherNode;
  ASSERT_TRUE(base.Open(path_, error)) << error;
  ASSERT_TRUE(otherNode.Open(path_, error)) << error;
  UserCounters u;
  ASSERT_TRUE(base.Fetch("Joe", "", u, error)) << error;
  bool before = true;
  ASSERT_TRUE(base.CountFiling("Joe", "node 1 filing 01 as A.ZIP", 1, 10, before, error)) << error;
  EXPECT_FALSE(before);
  ASSERT_TRUE(otherNode.CountFiling("Joe", "node 2 filing 01 as B.ZIP", 1, 20, before, error));
  EXPECT_FALSE(before);
  EXPECT_FALSE(base.CountFiling("Nobody", "node 1 filing 02 as C.ZIP", 1, 1, before, error));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "CREATE INDEX by_kb ON users (upload_kb)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ASSERT_TRUE(base.CountFiling("Joe", "node 1 filing 01 as A.ZIP", 1, 10, before, error)) << error;
  EXPECT_TRUE(before);
  ASSERT_TRUE(base.CountFiling("Joe", "node 1 filing 02 as C.ZIP", 1, 30, before, error)) << error;
  EXPECT_FALSE(before);
  ASSERT_TRUE(otherNode.Fetch("Joe", "", u, error)) << error;
  EXPECT_EQ(u.uploads, 3);
  EXPECT_EQ(u.uploadKb, 60);
}

// bbshost's count of an upload that another caller's run finishes: it goes
// to the uploader's row once, the caller at the keyboard keeps his counters;
// a name the base does not hold is logged and counts nothing.
TEST_F(UserBaseTest, FiledUploadCountsInTheUploadersRow) {
  std::string error;
  UserBase base;
  ASSERT_TRUE(base.Open(path_, error)) << error;
  UserCounters u;
  ASSERT_TRUE(base.Fetch("Ann Uploader", "", u, error)) << error;
  ASSERT_TRUE(base.Fetch("Bob Caller", "", u, error)) << error;
  std::vector<std::string> log;
  auto note = [&log](const std::string& line) { log.push_back(line); };
  const std::string key = "node 1 filing 00ab as A.ZIP";
  EXPECT_EQ(CountFiledUpload(base, note, "Ann Uploader", 1, 40, key), kCountedNow);
  EXPECT_EQ(CountFiledUpload(base, note, "Ann Uploader", 1, 40, key), kCountedBefore);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(CountFiledUpload(base, note, "Gone Caller", 1, 7, "node 1 filing 00cd as B.ZIP"),
            kCountNotKept);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Gone Caller"), std::string::npos) << log[0];
  std::vector<UserCounters> all;
  ASSERT_TRUE(base.List(all, error)) << error;
  ASSERT_EQ(all.size(), 2u);  // the unknown name was not added
  EXPECT_EQ(all[0].name, "Ann Uploader");
  EXPECT_EQ(all[0].uploads, 1);
  EXPECT_EQ(all[0].uploadKb, 40);
  EXPECT_EQ(all[1].name, "Bob Caller");
  EXPECT_EQ(all[1].uploads, 0);
  EXPECT_EQ(all[1].uploadKb, 0);
}

TEST_F(UserBaseTest, BaseWithoutLoginColumnsKeepsItsCountersAndTakesLogins) {
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE users (name TEXT PRIMARY KEY COLLATE NOCASE,"
                           " alias TEXT NOT NULL DEFAULT '', uploads INTEGER NOT NULL DEFAULT 0,"
                           " upload_kb INTEGER NOT NULL DEFAULT 0,"
                           " last_call TEXT NOT NULL DEFAULT '');"
                           "INSERT INTO users VALUES ('Old Caller', 'Old', 12, 3400,"
                           " '2026-01-02 03:04:05')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  std::string error;
  for (int opening = 0; opening < 2; ++opening) {  // the second finds the columns there
    UserBase base;
    ASSERT_TRUE(base.Open(path_, error)) << error;
    std::vector<UserCounters> all;
    ASSERT_TRUE(base.List(all, error)) << error;
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].alias, "Old");
    EXPECT_EQ(all[0].uploads, 12);
    EXPECT_EQ(all[0].uploadKb, 3400);
    EXPECT_EQ(all[0].lastCall, "2026-01-02 03:04:05");
    LoginRecord old;
    bool found = false;
    ASSERT_TRUE(base.FindLogin("old caller", old, found, error)) << error;
    ASSERT_TRUE(found);
    EXPECT_EQ(old.passwordHash, "") << "an old caller has no password until the sysop sets one";
  }
  UserBase base;
  ASSERT_TRUE(base.Open(path_, error));
  ASSERT_TRUE(base.SetPasswordHash("OLD CALLER", "$argon2id$hash", error)) << error;
  EXPECT_FALSE(base.SetPasswordHash("Nobody", "$argon2id$hash", error));
  EXPECT_NE(error.find("Nobody is not in the user base"), std::string::npos) << error;
  ASSERT_TRUE(base.AddUser({"New Caller", "", "$argon2id$other", 50, 90}, error)) << error;
  EXPECT_FALSE(base.AddUser({"new caller", "", "$argon2id$third", 10, 60}, error));
  EXPECT_NE(error.find("already in the user base"), std::string::npos) << error;
  LoginRecord record;
  bool found = false;
  ASSERT_TRUE(base.FindLogin("New Caller", record, found, error));
  ASSERT_TRUE(found);
  EXPECT_EQ(record.passwordHash, "$argon2id$other");
  EXPECT_EQ(record.securityLevel, 50);
  EXPECT_EQ(record.minutesPerCall, 90);
  ASSERT_TRUE(base.FindLogin("Old Caller", record, found, error));
  EXPECT_EQ(record.passwordHash, "$argon2id$hash");
  UserCounters counters;
  ASSERT_TRUE(base.Fetch("Old Caller", "Old", counters, error));
  EXPECT_EQ(counters.uploads, 12);
  ASSERT_TRUE(base.FindLogin("Nobody", record, found, error));
  EXPECT_FALSE(found);
}

}  // namespace
