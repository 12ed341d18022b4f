/*
 * Calls the module-side Host functions and checks that the scripted host plays its script and
 * records each call. The fixture binds its host first, because these functions reach whichever
 * host was bound last. A test that lets the caller hang up catches ModuleExit, the exception by
 * which a call leaves the module. The last test runs a small entry of its own in place of the
 * module, to see the arguments and environment that a run hands over.
 */
#include "host/scripted/scripted_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace scripted {
namespace {

class ScriptedHostTest : public ::testing::Test {
 protected:
  void SetUp() override { host.Bind(); }
  ScriptedHost host;
};

TEST_F(ScriptedHostTest, ColourSwitchesInTextAndByService) {
  // Differs from the default colour 3, which shows that the table is read when the text is
  // printed.
  host.textColors[3] = 0x0B;
  HostSetColor(0x1F);
  // The B comes in through %s because "\x03B" would be read as the single byte 0x3B.
  HostPrintf("A\x03%s", "B");
  HostSetTextColor(5);
  HostPrintf("C");
  EXPECT_EQ(host.screen.At(1, 1).attr, 0x1F);
  EXPECT_EQ(host.screen.At(2, 1).attr, 0x0B);
  EXPECT_EQ(host.screen.At(2, 1).ch, 'B');
  EXPECT_EQ(host.screen.At(3, 1).attr, host.textColors[5]);
  EXPECT_EQ(host.output,
            "A\x03"
            "BC");
}

TEST_F(ScriptedHostTest, KeysThenEmptyPollsUntilTheCallerHangsUp) {
  host.AddKeys("a\r");
  EXPECT_EQ(HostGetKey(), 'a');
  EXPECT_EQ(HostWaitKey(), '\r');
  EXPECT_EQ(HostGetKey(), 0);
  // Starts at 1 for the empty poll just made, which was the first since a key reset the counter.
  // Each further poll is counted before the call, so the one that throws is included and the total
  // equals the limit.
  int polls = 1;
  try {
    for (;;) {
      ++polls;
      HostGetKey();
    }
  } catch (const ModuleExit& exit) {
    EXPECT_TRUE(exit.callerGone);
  }
  EXPECT_EQ(polls, ScriptedHost::kMaxEmptyPolls);
}

TEST_F(ScriptedHostTest, EveryWaitingServiceHangsUpWhenItsScriptIsEmpty) {
  char buffer[20];
  // Gives false when the call returns normally, so a service that fails to hang up fails the test.
  auto hangsUp = [](auto call) {
    try {
      call();
    } catch (const ModuleExit& exit) {
      return exit.callerGone;
    }
    return false;
  };
  {
    // Each service gets a host of its own: callerGone stays set after a hang-up, and a second call
    // on the same host could then end for the first one's reason.
    ScriptedHost other;
    other.Bind();
    EXPECT_TRUE(hangsUp([] { HostWaitKey(); }));
  }
  {
    ScriptedHost other;
    other.Bind();
    EXPECT_TRUE(hangsUp([&] { HostInputLine(buffer, 12, kInputText); }));
  }
  {
    ScriptedHost other;
    other.Bind();
    EXPECT_TRUE(hangsUp([] { HostAskYesNo(1); }));
  }
}

TEST_F(ScriptedHostTest, AnswersAndLines) {
  host.AddAnswer(false);
  host.AddDefaultAnswer();
  host.AddLine("test.zip and more");
  host.AddLine("Text");
  EXPECT_FALSE(HostAskYesNo(1));
  // The default answer gives back the 1 passed here.
  EXPECT_TRUE(HostAskYesNo(1));
  // Room for 12 characters and the terminator; the first line is cut to exactly that length.
  char buffer[13];
  HostInputLine(buffer, 12, kInputFileName);
  EXPECT_STREQ(buffer, "TEST.ZIP AND");
  HostInputLine(buffer, 12, kInputText);
  EXPECT_STREQ(buffer, "Text");
  EXPECT_EQ(host.screen.RowText(1).substr(0, 16), "TEST.ZIP ANDText");
  // The echo of typed lines goes to the screen model only.
  EXPECT_EQ(host.output, "");
}

TEST_F(ScriptedHostTest, RecordsRunsMessagesPausesScreensAndTransfers) {
  // The bool becomes the exit code: 1 for a line that contains FAIL, otherwise 0.
  host.onRun = [](const std::string& line) { return line.find("FAIL") != std::string::npos; };
  HostMenuFunction(7, "*Q*Z*X PKZIP.EXE -t");
  EXPECT_EQ(HostRunResult(), 0);
  HostMenuFunction(7, "*Q*Z*X FAIL.EXE");
  EXPECT_EQ(HostRunResult(), 1);
  ASSERT_EQ(host.runs.size(), 2u);
  EXPECT_EQ(host.runs[0].line, "*Q*Z*X PKZIP.EXE -t");

  HostMsgTextStart("Hello\n");
  HostMsgTextAdd("World\n");
  HostPostMessage("Me", "You", "Subject", 3, true);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].body, "Hello\nWorld\n");
  EXPECT_EQ(host.messages[0].area, 3);
  EXPECT_TRUE(host.messages[0].isPrivate);

  HostPause(1000);
  HostShowScreen("SIV_VIR");
  HostPreTransfer();
  HostPostTransfer();
  HostGotoXY(4, 9);
  EXPECT_EQ(host.pauses, std::vector<uint32_t>{1000});
  EXPECT_EQ(host.screensShown, std::vector<std::string>{"SIV_VIR"});
  EXPECT_EQ(host.preTransferCalls, 1);
  EXPECT_EQ(host.postTransferCalls, 1);
  EXPECT_EQ(host.gotos, (std::vector<std::pair<int, int>>{{4, 9}}));

  EXPECT_FALSE(host.callEnded);
  HostMenuFunction(9, nullptr);
  EXPECT_TRUE(host.callEnded);
}

// An entry that reports what the module would see of its environment.
std::string gSeen;
int EnvironmentEntry(HostServices* services, int argc, char** argv) {
  gSeen.clear();
  for (const char* name : {"PBNODE", "PROBOARD", "DSZLOG", "CEXYZ.LOG"}) {
    const char* value = std::getenv(name);
    gSeen += std::string(name) + "=" + (value ? value : "-") + ";";
  }
  for (int i = 0; i < argc; ++i) gSeen += std::string(argv[i]) + ";";
  // The result tells the test whether the speed arrived, as the entry can check nothing by itself.
  return services->baudRate == 2400 ? kEntryExitService : kEntryCallerGone;
}

TEST_F(ScriptedHostTest, RunSetsOnlyTheListedVariablesForItsDuration) {
  // Set outside the run on purpose: the entry must not see it, and it must be back afterwards.
  setenv("DSZLOG", "C:\\LEFT.LOG", 1);
  host.environment = {{"PBNODE", "2"}, {"CEXYZ.LOG", "cexyz.log"}};
  host.baudRate = 2400;
  EXPECT_EQ(host.RunModule({"/A7"}, EnvironmentEntry), kEntryExitService);
  EXPECT_EQ(gSeen, "PBNODE=2;PROBOARD=-;DSZLOG=-;CEXYZ.LOG=cexyz.log;UPSIEVE;/A7;");
  EXPECT_STREQ(std::getenv("DSZLOG"), "C:\\LEFT.LOG");
  // Holds only if PBNODE was not set when the test began, since the scope restores what it found.
  EXPECT_EQ(std::getenv("PBNODE"), nullptr);
  unsetenv("DSZLOG");
}

}  // namespace
}  // namespace scripted
