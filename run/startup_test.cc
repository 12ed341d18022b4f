/*
 * Runs the module from its entry on a scripted scenario and checks what start-up does before the
 * upload: the first log lines, the environment taken over, the marker's path and the early ways
 * out. A test sets the configuration and variables, calls Run, then reads the log, the drives and
 * the global runState, which keeps its values after the run. Tests that try several environments
 * build a new scenario for each case.
 */
#include "run/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/scripted/scenario.h"

namespace {

using Texts = std::vector<std::string>;

// Every host entry under the scenario's drives, the debug log left out.
std::set<std::string> Tree(const scripted::Scenario& s) {
  // Holds paths only, so two snapshots show files added or removed but not changed contents. The
  // log is left out because even a refused run writes it.
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(s.drives.Root())) {
    if (entry.path().filename() != "SIV_29.LOG") entries.insert(entry.path().string());
  }
  return entries;
}

class StartupTest : public ::testing::Test {
 protected:
  // An empty configuration is enough here, as RunModule logs the start lines before it looks at
  // the directories.
  void SetUp() override { s.WriteConfig(""); }
  Texts FirstLogTexts(size_t count) {
    Texts texts = s.LogTexts();
    // Only ever shortens: a log with too few lines is compared as it is, not padded with empty
    // ones.
    if (texts.size() > count) texts.resize(count);
    return texts;
  }
  scripted::Scenario s;
};

TEST_F(StartupTest, LogStartsWithTheBlankAndTheStartLine) {
  s.Run();
  EXPECT_EQ(FirstLogTexts(2), (Texts{" ", "UPSIEVE 2.10 started by John Doe on node 1"}));
  EXPECT_EQ(homeDir, "\\UPSIEVE");
}

TEST_F(StartupTest, LaterRunsAppendToTheLog) {
  s.Run();
  s.Run();
  Texts texts = s.LogTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], " ");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "UPSIEVE 2.10 started by John Doe on node 1"),
            2);
}

TEST_F(StartupTest, StartedInTheRootTheLogLiesInTheRoot) {
  // The directory current at the start becomes the home directory, and the configuration is looked
  // for there, so the root needs its own.
  s.WriteFile("C:\\UPSIEVE.CFG", "");
  s.host.machine().ChangeDir("C:\\");
  s.Run();
  EXPECT_EQ(homeDir, "\\");
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\SIV_29.LOG"));
  std::string log = s.ReadFile("C:\\SIV_29.LOG");
  size_t lineEnd = log.find("\r\n");
  ASSERT_NE(lineEnd, std::string::npos);
  EXPECT_EQ(scripted::LogText(log.substr(0, lineEnd)), " ");
  // The search begins at the first line's end, which proves that the start line comes after the
  // blank one.
  EXPECT_NE(log.find("UPSIEVE 2.10 started by John Doe on node 1\r\n", lineEnd), std::string::npos);
}

TEST_F(StartupTest, ReadsTheEnvironmentUnderItsExactNames) {
  s.SetEnv("PBPORT", "2");
  s.SetEnv("PBNODE", "3");
  s.SetEnv("DSZLOG", "dsz.log");
  s.SetEnv("CEXYZ.LOG", "c:\\logs\\Cexyz.Log");
  // A decoy without the dot, set in the real process environment; it is removed after the run so
  // that later tests do not see it.
  setenv("CEXYZLOG", "WRONG", 1);
  s.Run({"/A7", "more"});
  unsetenv("CEXYZLOG");
  EXPECT_EQ(runState.port, "2");
  EXPECT_EQ(runState.node, "3");
  EXPECT_EQ(runState.hostDir, "C:\\PB");
  EXPECT_EQ(runState.protocolLog, "DSZ.LOG");
  EXPECT_EQ(runState.protocolLog2, "C:\\LOGS\\CEXYZ.LOG");
  // Only the first argument is kept as the start argument.
  EXPECT_EQ(runState.startArgument, "/A7");
  EXPECT_EQ(FirstLogTexts(2), (Texts{" ", "UPSIEVE 2.10 started by John Doe on node 3"}));
}

TEST_F(StartupTest, UnsetVariablesStayAbsent) {
  s.Run();
  EXPECT_FALSE(runState.port);
  EXPECT_FALSE(runState.protocolLog);
  EXPECT_FALSE(runState.protocolLog2);
  EXPECT_EQ(runState.startArgument, "");
}

TEST_F(StartupTest, WithoutNodeOrHostDirectoryOnlyTheLogIsWritten) {
  struct Case {
    const char* unset;
    Texts log;
  } cases[] = {
      {"PBNODE", {" ", "environment variable PBNODE is not set"}},
      {"PROBOARD", {" ", "environment variable PROBOARD is not set"}},
      {nullptr,
       {" ", "environment variable PBNODE is not set", "environment variable PROBOARD is not set"}},
  };
  for (const Case& c : cases) {
    scripted::Scenario run;
    run.WriteConfig("");
    // A marker already there shows in the comparison below that a refused run does not delete it
    // either.
    run.WriteFile("C:\\PB\\SIV_BUSY.1", "John Doe\r\n");
    if (c.unset) {
      run.SetEnv(c.unset, nullptr);
    } else {
      run.SetEnv("PBNODE", nullptr);
      run.SetEnv("PROBOARD", nullptr);
    }
    std::set<std::string> before = Tree(run);
    EXPECT_EQ(run.Run(), kEntryExitService);
    EXPECT_EQ(run.LogTexts(), c.log);
    EXPECT_EQ(Tree(run), before);
    EXPECT_EQ(run.host.output, "");
    EXPECT_EQ(run.host.CurrentDosDir(), "C:\\UPSIEVE");
  }
}

}  // namespace

// The busy marker lies in the host directory, however PROBOARD is written.
TEST(BusyMarkerPathTest, JoinedToTheHostDirectoryWithOneBackslash) {
  struct Case {
    const char* hostDir;
    const char* marker;
  } cases[] = {
      {"C:\\PB", "C:\\PB\\SIV_BUSY.1"},
      {"C:\\PB\\", "C:\\PB\\SIV_BUSY.1"},
      {"C:\\", "C:\\SIV_BUSY.1"},
  };
  for (const Case& c : cases) {
    scripted::Scenario s;
    // Both directories are set so that the run gets as far as DecideRunMode, which builds the
    // path; DEBUG adds the log line that shows it.
    s.WriteConfig("ULDIR C:\\UP\\\nTESTDIR C:\\TEST\\\nDEBUG\n");
    s.SetEnv("PROBOARD", c.hostDir);
    s.Run();
    EXPECT_EQ(runState.busyMarkerPath, c.marker) << c.hostDir;
    Texts log = s.LogTexts();
    EXPECT_NE(std::find(log.begin(), log.end(), std::string("Semaphore             = ") + c.marker),
              log.end())
        << c.hostDir;
  }
}

// Whatever goes wrong inside the module, the host gets its entry back: an
// unexpected failure ends the run as a lost carrier does, the busy marker
// staying for the caller's next run.
TEST(EntryTest, AnUnexpectedFailureInsideReturnsToTheHost) {
  scripted::Scenario s;
  s.WriteConfig("ULDIR C:\\UP\\\nTESTDIR C:\\TEST\\\n");
  // The host polls only once the run waits for the caller, which is after DecideRunMode has
  // written the marker.
  s.host.onPoll = [] { throw std::runtime_error("broken"); };
  EXPECT_EQ(s.Run(), kEntryExitService);
  Texts log = s.LogTexts();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "run ended by an internal error: broken");
  EXPECT_TRUE(s.Exists("C:\\PB\\SIV_BUSY.1"));
}

// As on DOS, where "SET NAME=" removes a variable, an empty value counts as
// not set: an empty PBNODE would give every node the same files.
TEST(EmptyVariableTest, CountsAsNotSet) {
  struct Case {
    const char* name;
    Texts log;
  } cases[] = {
      {"PBNODE", {" ", "environment variable PBNODE is not set"}},
      {"PROBOARD", {" ", "environment variable PROBOARD is not set"}},
  };
  for (const Case& c : cases) {
    scripted::Scenario s;
    s.WriteConfig("ULDIR C:\\UP\\\nTESTDIR C:\\TEST\\\n");
    s.SetEnv(c.name, "");
    s.SetEnv("DSZLOG", "");
    EXPECT_EQ(s.Run(), kEntryExitService) << c.name;
    EXPECT_EQ(s.LogTexts(), c.log) << c.name;
    EXPECT_FALSE(runState.protocolLog) << c.name;
    // The name that an empty node would give.
    EXPECT_FALSE(s.Exists("C:\\PB\\SIV_BUSY.")) << c.name;
    // With an empty host directory the marker's path would be relative and end up in the current
    // directory.
    EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\SIV_BUSY.1")) << c.name;
  }
}
