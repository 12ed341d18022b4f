// Several processes updating one index at once, and a process killed in the
// middle of an update: the index stays whole and loses no record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "core/background_work.h"
#include "core/catalogue.h"
#include "dos/dos.h"
#include "filebase/file_index.h"
#include "filebase/filebase_fixture.h"
#include "filebase/index_copy_ahead.h"

namespace filebase_test {
namespace {

std::string FileName(const char* format, int a, int b = 0) {
  char name[13];
  std::snprintf(name, sizeof name, format, a, b);
  return name;
}

// Runs `work` in a child process as node `node`; the child's exit code tells
// whether it ran to its end.
pid_t StartNode(int node, const std::function<void()>& work) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int code = 0;
  try {
    runState.node = std::to_string(node);
    work();
  } catch (...) {
    code = 2;
  }
  _exit(code);
}

int WaitFor(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ConcurrentUpdateTest : public FileBaseTest {
 protected:
  static constexpr int kNodes = 6;
  static constexpr int kRecordsEach = 12;
  static std::string Name(int node, int i) { return FileName("N%dF%02d.ZIP", node, i); }
  static int16_t Area(int i) { return static_cast<int16_t>(1 + i % 3); }

  void SetUp() override {
    FileBaseTest::SetUp();
    for (int area = 1; area <= 3; ++area) {
      records.push_back({"AAAA.ZIP", static_cast<int16_t>(area)});
      records.push_back({"ZZZZ.ZIP", static_cast<int16_t>(area)});
    }
    WriteIndex(records);
    // A node that finds the index in use waits until the node that holds it
    // is done (a busy machine may take longer than the nineteen seconds of a
    // real wait).
    onPause = [] {
      dos::File lock;
      if (lock.Open(FileIndexLockPath(), dos::File::kAppend, false)) lock.Lock();
    };
  }

  // Every node's `upload` for each of its records, all nodes at once.
  void RunNodes(const std::function<void(int node, int i)>& upload) {
    std::vector<pid_t> nodes;
    for (int node = 2; node < 2 + kNodes; ++node) {
      nodes.push_back(StartNode(node, [&upload, node] {
        for (int i = 0; i < kRecordsEach; ++i) upload(node, i);
      }));
    }
    for (pid_t pid : nodes) EXPECT_EQ(WaitFor(pid), 0);
  }

  // Nothing lost, nothing twice, each area still one run with its names
  // ascending, no node's copy left.
  void ExpectEveryRecordOnceInOrder() {
    std::vector<Rec> index = Index();
    ASSERT_EQ(index.size(), records.size() + kNodes * kRecordsEach);
    for (int node = 2; node < 2 + kNodes; ++node) {
      for (int i = 0; i < kRecordsEach; ++i) {
        Rec rec{Name(node, i), Area(i)};
        EXPECT_EQ(std::count(index.begin(), index.end(), rec), 1) << rec;
      }
    }
    for (size_t i = 1; i < index.size(); ++i) {
      const Rec& a = index[i - 1];
      const Rec& b = index[i];
      EXPECT_TRUE(a.area < b.area || (a.area == b.area && a.name < b.name)) << a << " " << b;
    }
    for (int node = 2; node < 2 + kNodes; ++node) {
      EXPECT_FALSE(scenario.Exists("C:\\PB\\IDX_" + std::to_string(node) + ".$$$"));
    }
  }

  std::vector<Rec> records;
};

TEST_F(ConcurrentUpdateTest, EveryRecordOfEveryNodeArrivesInOrder) {
  // Between two uploads a node does other work for a moment.
  RunNodes([](int node, int i) {
    AddToFileIndex(Name(node, i), Area(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  ExpectEveryRecordOnceInOrder();
}

// Each node's copy is made on a thread while its pack program would run,
// for a random moment in which the other nodes insert: most copies are
// outdated at the index step or at the lock, some are not.
TEST_F(ConcurrentUpdateTest, CopiesMadeAheadThatGoStaleLoseNothing) {
  RunNodes([](int node, int i) {
    static std::mt19937 random(node);
    IndexCopyAhead ahead;
    ahead.Start(Name(node, i), Area(i));
    FinishBackgroundWork();  // the pack program ran
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 8000)(random)));
    AddToFileIndex(Name(node, i), Area(i), nullptr, nullptr, &ahead);
  });
  ExpectEveryRecordOnceInOrder();
}

class KilledUpdateTest : public FileBaseTest {
 protected:
  // 40 areas of 200 records; the added record goes behind the first one of
  // area 20.
  void SetUp() override {
    FileBaseTest::SetUp();
    for (int area = 1; area <= 40; ++area) {
      for (int i = 0; i < 200; ++i) {
        before.push_back({FileName("F%05d.ZIP", 2 * i), static_cast<int16_t>(area)});
      }
    }
    after = before;
    after.insert(after.begin() + 19 * 200 + 1, added);
    oldBytes = IndexBytes(before);
    newBytes = IndexBytes(after);
    WriteIndex(oldBytes);
  }

  // Starts node 2 adding the record; it stops for good at the first output
  // that `stopAt` accepts and tells so through a pipe. Returns when it has
  // stopped (or at once with `stopAt` empty).
  pid_t StartStopping(const std::function<bool(const char*)>& stopAt) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    pid_t pid = StartNode(2, [&] {
      close(pipeFds[0]);
      onPrint = [&](const char* text) {
        if (!stopAt || !stopAt(text)) return;
        char byte = 'S';
        if (write(pipeFds[1], &byte, 1) != 1) _exit(3);
        for (;;) pause();
      };
      AddToFileIndex(added.name, added.area);
    });
    close(pipeFds[1]);
    char byte;
    if (stopAt && read(pipeFds[0], &byte, 1) != 1) ADD_FAILURE() << "the node never stopped";
    close(pipeFds[0]);
    return pid;
  }

  const Rec added{"F00001.ZIP", 20};
  std::vector<Rec> before, after;
  std::string oldBytes, newBytes;
};

TEST_F(KilledUpdateTest, TheIndexIsWholeAndTheLockIsFree) {
  struct Case {
    const char* moment;
    std::function<bool(const char*)> stopAt;
  };
  int marks = 0;
  const Case cases[] = {
      {"in the middle of the copy",
       [&](const char* text) { return *text == '.' && ++marks == 20; }},
      {"once the copy is written",
       [](const char* text) { return std::string(text).find(MSG_DONE) != std::string::npos; }},
  };
  for (const Case& c : cases) {
    WriteIndex(oldBytes);
    pid_t pid = StartStopping(c.stopAt);
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
    EXPECT_EQ(WaitFor(pid), 128 + SIGKILL);
    EXPECT_TRUE(IndexOnDisk() == oldBytes) << c.moment;

    // The dead node's lock is gone: this node updates at once.
    scenario.host.output.clear();
    AddToFileIndex(added.name, added.area);
    EXPECT_EQ(Output().find(MSG_INDEX_IN_USE), std::string::npos) << c.moment;
    EXPECT_TRUE(IndexOnDisk() == newBytes) << c.moment;
  }
}

TEST_F(KilledUpdateTest, AtAnyMomentTheIndexIsOldOrNew) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> delay(0, 6000);
  int olds = 0, news = 0;
  for (int round = 0; round < 12; ++round) {
    WriteIndex(oldBytes);
    pid_t pid = StartStopping(nullptr);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(pid, SIGKILL);
    WaitFor(pid);
    std::string bytes = IndexOnDisk();
    if (bytes == oldBytes) {
      ++olds;
    } else if (bytes == newBytes) {
      ++news;
    } else {
      ADD_FAILURE() << "round " << round << ": an index of " << bytes.size() << " bytes";
    }
  }
  EXPECT_EQ(olds + news, 12);
}

// A filing done behind the next upload waits for the index lock on the
// module's worker, whose pause between two tries is no host's: the node goes
// on once the lock is free, not a whole second after its first try.
TEST_F(FileBaseTest, AFilingBehindTakesTheIndexLockOnceItIsFree) {
  WriteIndex(std::vector<Rec>{{"AAAA.ZIP", 1}});
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    dos::File lock;
    char held =
        lock.Open(FileIndexLockPath(), dos::File::kAppend, false) && lock.Lock() ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    _exit(0);
  }
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 'y');
  const auto start = std::chrono::steady_clock::now();
  StartBackgroundWork([] { AddToFileIndex("BBBB.ZIP", 1); }, [] {});
  FinishBackgroundWork();
  const auto waited = std::chrono::steady_clock::now() - start;
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(WaitFor(holder), 0);
  EXPECT_EQ(Index(), (std::vector<Rec>{{"AAAA.ZIP", 1}, {"BBBB.ZIP", 1}}));
  // The lock is free after 0.4 s; a blind second after the first try of
  // 0.1 s would end past 1.1 s.
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
}

}  // namespace
}  // namespace filebase_test
