/*
 * Checks how a protocol command is split into program and parameters, and how the countdown at the
 * end of a run behaves with and without a key. The split cases call SplitProtocolCommand and read
 * the result from runState, so each one resets the module state first. The countdown cases run
 * EndOfRunCountdown on a scripted host whose poll hook types the key. That function never returns,
 * so a ModuleExit brings control back to the test, which then compares what the host recorded.
 */
#include "run/transfer.h"

#include <gtest/gtest.h>

#include "core/check_config.h"
#include "core/expected_rows.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/scripted/scripted_host.h"

namespace {

using expected::English;

struct SplitCase {
  std::string command, program, params;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.command << '"'; }

class SplitProtocolCommandTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitProtocolCommandTest, ProgramWordAndLowerCaseParameters) {
  ResetModuleState();
  SplitProtocolCommand(ProtocolDef{'Z', "ZMODEM", GetParam().command});
  EXPECT_EQ(runState.protocolProgram, GetParam().program);
  EXPECT_EQ(runState.protocolParams, GetParam().params);
}

// Blanks in front of the program are dropped, and the parameters come back in lower case with one
// blank added, so even an empty command gives " ". Only the first blank after the program
// separates: "RZ   -B" has three, and two stay in "  -b ". A line feed ends the command.
INSTANTIATE_TEST_SUITE_P(Commands, SplitProtocolCommandTest,
                         ::testing::Values(SplitCase{"DSZ PORT 1 SPEED 19200 RZ -RR C:\\UPLOAD.2",
                                                     "DSZ",
                                                     "port 1 speed 19200 rz -rr c:\\upload.2 "},
                                           SplitCase{"  RZ.EXE", "RZ.EXE", " "},
                                           SplitCase{"RZ   -B", "RZ", "  -b "},
                                           SplitCase{"RZ -B\nIGNORED", "RZ", "-b "},
                                           SplitCase{"RZ ", "RZ", " "}, SplitCase{"", "", " "}));

// The countdown with the scripted caller pressing `key` at poll `atPoll`
// (0: no key).
class CountdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModuleState();
    host.Bind();
    runState.terminateAfterCheck = true;
  }
  void Run(char key, int atPoll) {
    int polls = 0;
    // The counter goes up before the comparison, so the first poll is 1 and an atPoll of 0 never
    // matches.
    host.onPoll = [&, key, atPoll] {
      if (++polls == atPoll) host.AddKeys(std::string(1, key));
    };
    try {
      EndOfRunCountdown();
      FAIL() << "the countdown returned";
    } catch (const ModuleExit& exit) {
      EXPECT_FALSE(exit.callerGone);
    }
  }
  // The numbers shown, each between its colour switches.
  static std::string Numbers(int from, int to) {
    std::string text;
    for (int n = from; n >= to; --n) text += "..\x03" + std::to_string(n) + "\x07";
    return text;
  }
  scripted::ScriptedHost host;
};

TEST_F(CountdownTest, ScreenAndTenSecondsWithoutKey) {
  Run(0, 0);
  // Each pair is an attribute and a run length along the row: 7F for the 6 characters of "Press ",
  // 7E for the 2 of "A ", and so on to 42 in English.
  EXPECT_TRUE(expected::RowIs(
      host.screen, 3,
      English() ? "Press A to terminate call or W to continue"
                : "Druecke A fuer Auflegen oder W um weiterzumachen",
      English() ? "7F*6 7E*2 7F*21 7E*2 7F*11" : "7F*8 7E*2 7F*19 7E*2 7F*17", 0x07));
  std::string terminating = English() ? "Terminating call " : "Beende die Verbindung ";
  EXPECT_EQ(host.output.substr(0, 3), "\x0C\n\n");
  EXPECT_EQ(host.output.substr(host.output.find(terminating)), terminating + Numbers(10, 1));
  EXPECT_EQ(host.pauses, std::vector<uint32_t>(10, 1000));
  EXPECT_TRUE(host.callEnded);
}

struct CountdownCase {
  char key;
  int atPoll;
  bool callEnded;
  int numbers;
};

void PrintTo(const CountdownCase& c, std::ostream* os) {
  *os << "key '" << c.key << "' at poll " << c.atPoll;
}

class CountdownKeyTest : public CountdownTest,
                         public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(CountdownKeyTest, KeyEndsTheCountdown) {
  Run(GetParam().key, GetParam().atPoll);
  EXPECT_EQ(host.callEnded, GetParam().callEnded);
  EXPECT_EQ(host.pauses.size(), static_cast<size_t>(GetParam().numbers));
  // Numbers counted down from 10 end at 11 less their count: three of them are 10, 9 and 8, and 11
  // - 3 = 8.
  EXPECT_TRUE(host.output.ends_with(Numbers(10, 11 - GetParam().numbers)));
  EXPECT_EQ(runState.terminateAfterCheck, GetParam().callEnded);
}

// A key at poll n stops the countdown after n numbers, in either case of the letter. X is no
// choice, so all ten numbers run and the call ends as without a key.
INSTANTIATE_TEST_SUITE_P(Keys, CountdownKeyTest,
                         ::testing::Values(CountdownCase{'W', 3, false, 3},
                                           CountdownCase{'w', 3, false, 3},
                                           CountdownCase{'A', 1, true, 1},
                                           CountdownCase{'a', 5, true, 5},
                                           CountdownCase{'X', 2, true, 10}));

}  // namespace
