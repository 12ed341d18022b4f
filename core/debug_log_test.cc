/*
 * Sends lines through DebugLog and DebugLogF on the scripted host and reads SIV_29.LOG back from
 * its drive, so stamp, escaping and line end are checked as written bytes. The fixture fixes the
 * clock, which makes whole lines comparable; a test that needs another time changes gNow, which
 * FixedClock reads at each call. Where a line cannot be written, the tests expect it to be dropped
 * whole, with the log left as it was.
 */
#include "core/debug_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "core/catalogue.h"
#include "core/clock_fixture.h"
#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/scripted/scenario.h"

namespace {

using clock_fixture::At;
using clock_fixture::FixedClock;
using clock_fixture::gNow;

bool German() { return std::strcmp(kEdition, "de") == 0; }

class DebugLogTest : public ::testing::Test {
 protected:
  // The reset comes first because SetHomeDir stores homeDir in the module state, and the log's
  // path is built from it.
  void SetUp() override {
    ResetModuleState();
    SetHomeDir();
    gNow = At(1994, 11, 5, 21, 7, 33);
    SetDebugLogClock(FixedClock);
  }
  // The clock is a static of the logging code and outlives the fixture, so the system clock is put
  // back here.
  void TearDown() override { SetDebugLogClock(nullptr); }
  scripted::Scenario s;
};

TEST_F(DebugLogTest, StampOfEachEdition) {
  // The year is tm_year printed with %02d, which is only a minimum width: 2000 gives 100 and 2026
  // gives 126. March has index 2, so its name is the three letters at offset 6 of MSG_MONTHS.
  struct Case {
    std::tm time;
    const char* english;
    const char* german;
  } cases[] = {
      {At(1994, 11, 5, 21, 7, 33), "05-Nov-94 21:07:33 ", "05-Nov-94 21:07:33 "},
      {At(2000, 1, 1, 0, 0, 0), "01-Jan-100 00:00:00 ", "01-Jan-100 00:00:00 "},
      {At(1995, 3, 9, 8, 5, 1), "09-Mar-95 08:05:01 ", "09-Mae-95 08:05:01 "},
      {At(1996, 5, 31, 23, 59, 59), "31-May-96 23:59:59 ", "31-Mai-96 23:59:59 "},
      {At(1997, 10, 10, 10, 10, 10), "10-Oct-97 10:10:10 ", "10-Okt-97 10:10:10 "},
      {At(2026, 12, 22, 4, 46, 9), "22-Dec-126 04:46:09 ", "22-Dez-126 04:46:09 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DebugLogStamp(c.time), German() ? c.german : c.english);
  }
}

TEST_F(DebugLogTest, AppendsOneLinePerCallWithCrLf) {
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\SIV_29.LOG"));
  EXPECT_EQ(DebugLog("running in CHECK ONLY mode"), 0);
  EXPECT_EQ(s.Log(), "05-Nov-94 21:07:33 running in CHECK ONLY mode\r\n");
  gNow = At(2000, 1, 1, 0, 0, 1);
  // A blank text leaves two blanks before the line end, the stamp's and its own; an empty one
  // leaves just the stamp's.
  DebugLog(" ");
  DebugLog("");
  EXPECT_EQ(s.Log(),
            "05-Nov-94 21:07:33 running in CHECK ONLY mode\r\n"
            "01-Jan-100 00:00:01  \r\n"
            "01-Jan-100 00:00:01 \r\n");
}

// A member name of an archive cannot end a line early, forge a second one or
// send escape sequences to whoever reads the log.
TEST_F(DebugLogTest, ControlBytesAreEscaped) {
  DebugLogF("received file         = %s", "EVIL\r\n05-Nov-94 21:07:33 forged\x1B[2J\x7F\x01\x82");
  EXPECT_EQ(s.Log(),
            "05-Nov-94 21:07:33 received file         = "
            "EVIL\\x0D\\x0A05-Nov-94 21:07:33 forged\\x1B[2J\\x7F\\x01\x82\r\n");
}

TEST_F(DebugLogTest, LongTextsAreWrittenWhole) {
  std::string hundred(100, 'x');
  DebugLog(hundred);
  std::string long_text(300, 'y');
  long_text += "%s%d";  // a text is never taken as a format
  DebugLog(long_text);
  DebugLogF("%s|%d", std::string(250, 'z').c_str(), 7);
  auto lines = s.LogLines();
  ASSERT_EQ(lines.size(), 3u);
  // 19 characters of stamp and 100 of text, without the line end.
  EXPECT_EQ(lines[0].size(), 119u);
  EXPECT_EQ(scripted::LogText(lines[1]), long_text);
  EXPECT_EQ(scripted::LogText(lines[2]), std::string(250, 'z') + "|7");
}

TEST_F(DebugLogTest, RootHomeJoinsWithOneBackslash) {
  // The current directory is empty at the root, so homeDir becomes a lone backslash and joining
  // must not add a second.
  s.host.machine().ChangeDir("C:\\");
  SetHomeDir();
  EXPECT_EQ(homeDir, "\\");
  DebugLog("root");
  EXPECT_EQ(s.ReadFile("C:\\SIV_29.LOG"), "05-Nov-94 21:07:33 root\r\n");
}

TEST_F(DebugLogTest, MissingDirectoryDropsTheLine) {
  homeDir = "\\MISSING";
  EXPECT_EQ(DebugLog("lost"), 0);
  EXPECT_FALSE(s.Exists("C:\\MISSING"));
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\SIV_29.LOG"));
}

// A line that does not fit under the file size limit leaves the log as it
// was, ending in a whole line, and goes to the host's log instead.
TEST_F(DebugLogTest, LineThatDoesNotFitGoesToTheHostsLog) {
  // 19 + 981 + 2 makes 1002 bytes, so a limit of 1010 leaves room for 8, too few even for the 26
  // bytes of the "short" line.
  const std::string before = "05-Nov-94 21:07:33 " + std::string(981, 'o') + "\r\n";
  s.WriteFile("C:\\UPSIEVE\\SIV_29.LOG", before);
  pid_t pid = fork();
  // The limit applies to a whole process, so a child takes it. The parent cannot see the notes in
  // the child's memory, hence the result travels in the exit status.
  if (pid == 0) {
    // By default this signal ends the process; ignored, it lets the write fail with an error that
    // DebugLog handles.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      1010, RLIM_INFINITY
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    DebugLog("this line is lost");
    DebugLog("short");  // nor does a short one
    bool told = s.host.logNotes == std::vector<std::string>{"SIV_29.LOG is full: this line is lost",
                                                            "SIV_29.LOG is full: short"};
    _exit(told ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no note in the host's log";
  EXPECT_EQ(s.ReadFile("C:\\UPSIEVE\\SIV_29.LOG"), before);
}

}  // namespace
