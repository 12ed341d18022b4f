// Whole runs on the scripted host, one per run mode and way out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "check/check_result.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "filebase/pre_upload.h"
#include "host/scripted/scenario.h"
#include "run/packerless_bbs.h"
#include "run/transfer.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

using runtest::kPackerlessConfig;

// DecideRunMode builds both names with the node's number as the extension; the scenario runs as
// node 1 with C:\PB as the host directory.
constexpr const char* kMarker = "C:\\PB\\SIV_BUSY.1";
constexpr const char* kDescFile = "C:\\PB\\SIV_DESC.1";

// The 40 bytes of a busy marker holding `name`.
std::string MarkerOf(const std::string& name) {
  // John Doe gives 8 bytes of name and 32 zero bytes. A name longer than 40 bytes would lengthen
  // the string, so the tests keep to short ones.
  std::string bytes(40, '\0');
  bytes.replace(0, name.size(), name);
  return bytes;
}

// Holds the scenario and the scripting helpers for whole runs. A test queues keys and answers in
// the order the run will ask for them, calls Run, and then judges by the output, the log and the
// files left on the scenario's drives.
class RunScenario : public ::testing::Test {
 protected:
  void SetUp() override { runtest::LayOutPackerlessBbs(s); }

  // The protocol run stores `files` in the receive directory and ends with `exitCode`.
  void UploadOnRun(std::vector<std::string> files, int exitCode = 0) {
    // The file list and exit code are captured by value because the hook is called later, from
    // within Run. The marker has to be read here, as a run that ends normally has deleted it by
    // the time the test can look.
    s.host.onRun = [this, files, exitCode](const std::string&) {
      markerDuringRun = s.Exists(kMarker) ? s.ReadFile(kMarker) : "";
      for (const std::string& name : files) s.WriteFile("C:\\UP.1\\" + name, "uploaded " + name);
      return exitCode;
    };
  }

  // Banner key (Normal mode only), protocol Z, no names, start, terminate answer.
  void ScriptDialogue(bool banner, bool terminate) {
    // A recovery run that continues the upload goes to the dialogue without the banner, so a
    // banner key queued there would reach the protocol selection instead.
    if (banner) s.host.AddKeys(" ");
    s.host.AddKeys("Z");
    s.host.AddAnswer(false);
    s.host.AddAnswer(true);
    s.host.AddAnswer(terminate);
  }

  // A spare key for every rejected file's "Press Any Key".
  void SpareKeys(int count) { s.host.AddKeys(std::string(count, ' ')); }

  // Searches all output gathered so far; tests that run more than once clear it between runs.
  bool Shown(const std::string& text) const {
    return s.host.output.find(text) != std::string::npos;
  }
  void EmptyBadDir() const {
    // Without this a file rejected in an earlier round of a loop would still satisfy Checked in
    // the next one.
    std::filesystem::remove_all(s.drives.HostPath('C', "BAD"));
    s.MakeDirs("C:\\BAD");
  }
  // The banner's own line.
  bool BannerShown() const { return Shown(std::string(30, ' ') + MSG_PRESS_ANY_KEY); }
  // A received file that went through the check: without a packer for it, the
  // check rejects it into the bad directory.
  bool Checked(const std::string& name) const { return s.Exists("C:\\BAD\\" + name); }
  std::string Received(const std::string& name) const { return "received file         = " + name; }

  scripted::Scenario s;
  // Set by the hook from UploadOnRun; it stays empty if no protocol is run or no marker exists at
  // that moment.
  std::string markerDuringRun;
};

// The full normal path: leftovers and old descriptions are removed, the marker is written, the
// protocol runs, and the received file is checked.
TEST_F(RunScenario, NoMarkerRemoteCaller) {
  s.WriteFile("C:\\UP.1\\OLD.BIN", "left over");
  s.WriteFile(kDescFile, "old descriptions");
  bool leftoverGone = false;
  UploadOnRun({"NEW.BIN"});
  // The hook is copied before it is replaced, since the new one calls it; calling s.host.onRun
  // from inside would be endless recursion. Looking for OLD.BIN during the protocol run shows that
  // it was deleted before the transfer and not by the clean-up after the check.
  auto upload = s.host.onRun;
  s.host.onRun = [&](const std::string& line) {
    leftoverGone = !s.Exists("C:\\UP.1\\OLD.BIN");
    return upload(line);
  };
  ScriptDialogue(true, false);
  SpareKeys(1);

  EXPECT_EQ(s.Run(), kEntryExitService);

  EXPECT_FALSE(Shown(MSG_LAST_UPLOAD_INCOMPLETE));
  EXPECT_TRUE(BannerShown());
  EXPECT_EQ(markerDuringRun, MarkerOf("John Doe"));
  EXPECT_TRUE(leftoverGone);
  ASSERT_EQ(s.host.runs.size(), 1u);
  // The program word keeps its case, while SplitProtocolCommand puts the parameters in lower case
  // and adds the final blank.
  EXPECT_EQ(s.host.runs[0].line, "*Q*Z*X RZ -b c:\\up.1 ");
  // The protocol stores into the current directory, so the receive directory must be current
  // before it starts.
  EXPECT_EQ(s.host.runs[0].currentDir, "C:\\UP.1");
  EXPECT_EQ(s.host.preTransferCalls, 1);
  EXPECT_EQ(s.host.postTransferCalls, 1);
  EXPECT_TRUE(Shown(MSG_CHECKING_UPLOADS));
  EXPECT_TRUE(s.Exists("C:\\TEST.1"));
  EXPECT_THAT(s.LogTexts(), Contains(Received("NEW.BIN")));
  EXPECT_TRUE(Checked("NEW.BIN"));
  EXPECT_THAT(s.LogTexts(), Not(Contains(Received("OLD.BIN"))));
  EXPECT_FALSE(s.Exists("C:\\UP.1\\NEW.BIN"));
  EXPECT_FALSE(s.Exists(kDescFile));
  EXPECT_FALSE(s.Exists(kMarker));
  EXPECT_FALSE(Shown(MSG_TERMINATING_CALL));
  EXPECT_FALSE(s.host.callEnded);
  // The host expects its own directory back; the run has moved to the receive directory in
  // between.
  EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UPSIEVE");
}

// A marker that is not exactly this caller's: no recovery, the marker rewritten.
class ForeignMarker : public RunScenario, public ::testing::WithParamInterface<std::string> {};

TEST_P(ForeignMarker, IsReplacedWithoutRecovery) {
  s.WriteFile(kMarker, GetParam());
  // No file is stored; the hook is needed only to read the marker while the protocol runs.
  UploadOnRun({});
  ScriptDialogue(true, false);
  s.Run();
  EXPECT_FALSE(Shown(MSG_LAST_UPLOAD_INCOMPLETE));
  EXPECT_EQ(markerDuringRun, MarkerOf("John Doe"));
  EXPECT_FALSE(s.Exists(kMarker));
}

// Another caller, the same name in other case, a name one character short without its zero bytes,
// and an empty file. The second case shows that case counts in the comparison.
INSTANTIATE_TEST_SUITE_P(Markers, ForeignMarker,
                         ::testing::Values(MarkerOf("Jane Roe"), MarkerOf("JOHN DOE"),
                                           std::string("John Do"), std::string()));

// Starts each test as after a broken upload: this caller's exact marker, one received file and the
// descriptions entered for it. The base set-up comes first, so that these files are added to its
// layout.
class OwnMarker : public RunScenario {
 protected:
  void SetUp() override {
    RunScenario::SetUp();
    s.WriteFile(kMarker, MarkerOf("John Doe"));
    s.WriteFile("C:\\UP.1\\OLD.BIN", "received before the break");
    s.WriteFile(kDescFile, "descriptions entered before the break");
  }
};

TEST_F(OwnMarker, ContinueUploadKeepsTheReceivedFiles) {
  // The first round uses up the marker and OLD.BIN, so both are written again for the second. The
  // output and the bad directory are emptied so that Shown and Checked answer for the current
  // round.
  for (const char* key : {"C", "c"}) {
    SCOPED_TRACE(key);
    s.WriteFile(kMarker, MarkerOf("John Doe"));
    s.WriteFile("C:\\UP.1\\OLD.BIN", "received before the break");
    s.host.output.clear();
    EmptyBadDir();
    // X, Enter and Escape are ignored; the menu keeps waiting.
    s.host.AddKeys(std::string("X\r\x1b") + key);
    UploadOnRun({"NEW.BIN"});
    ScriptDialogue(false, false);
    // Two files are rejected, the one from before the break and the new one, and each waits for a
    // key.
    SpareKeys(2);
    s.Run();
    EXPECT_TRUE(Shown(MSG_LAST_UPLOAD_INCOMPLETE));
    EXPECT_FALSE(BannerShown());
    EXPECT_TRUE(Shown(MSG_PROTOCOL_SELECTION));
    EXPECT_THAT(s.LogTexts(), Contains("running in CONTINUE UPLOAD mode"));
    EXPECT_THAT(s.LogTexts(), Contains(Received("OLD.BIN")));
    EXPECT_TRUE(Checked("OLD.BIN"));
    EXPECT_THAT(s.LogTexts(), Contains(Received("NEW.BIN")));
    EXPECT_TRUE(Checked("NEW.BIN"));
    EXPECT_FALSE(s.Exists("C:\\UP.1\\OLD.BIN"));
    // DecideRunMode deletes the old descriptions here, as it keeps them only in CheckOnly mode.
    EXPECT_FALSE(s.Exists(kDescFile));
    EXPECT_FALSE(s.Exists(kMarker));
  }
}

TEST_F(OwnMarker, CheckOnlyProcessesWhatWasReceived) {
  for (const char* key : {"T", "t"}) {
    SCOPED_TRACE(key);
    s.WriteFile(kMarker, MarkerOf("John Doe"));
    s.WriteFile("C:\\UP.1\\OLD.BIN", "received before the break");
    s.host.output.clear();
    EmptyBadDir();
    s.host.AddKeys(std::string("\r") + key);
    // OLD.BIN is the only file to be rejected, and no banner or dialogue takes a key before it.
    SpareKeys(1);
    s.Run();
    EXPECT_THAT(s.LogTexts(), Contains("running in CHECK ONLY mode"));
    EXPECT_FALSE(Shown(MSG_PROTOCOL_SELECTION));
    // This text is printed by RunTransfer, which CheckOnly mode passes by: ContinueByRunMode goes
    // straight to ProcessReceivedFiles. The pre-transfer call is missing for the same reason.
    EXPECT_FALSE(Shown(MSG_CHECKING_UPLOADS));
    EXPECT_TRUE(s.host.runs.empty());
    EXPECT_EQ(s.host.preTransferCalls, 0);
    EXPECT_THAT(s.LogTexts(), Contains(Received("OLD.BIN")));
    EXPECT_TRUE(Checked("OLD.BIN"));
    EXPECT_FALSE(s.Exists("C:\\UP.1\\OLD.BIN"));
    EXPECT_TRUE(s.Exists(kDescFile)) << "its descriptions are used";
    EXPECT_FALSE(s.Exists(kMarker));
    EXPECT_FALSE(Shown(MSG_TERMINATING_CALL));
  }
}

TEST_F(OwnMarker, DeleteEmptiesTheReceiveDirectory) {
  for (const char* key : {"L", "l"}) {
    SCOPED_TRACE(key);
    s.WriteFile(kMarker, MarkerOf("John Doe"));
    s.WriteFile("C:\\UP.1\\OLD.BIN", "received before the break");
    s.WriteFile("C:\\UP.1\\OLD2.BIN", "received before the break");
    s.host.output.clear();
    EmptyBadDir();
    s.host.AddKeys(std::string("\x1b") + key);
    EXPECT_EQ(s.Run(), kEntryExitService);
    EXPECT_THAT(s.LogTexts(), Contains("running in DELETE mode"));
    EXPECT_FALSE(s.Exists("C:\\UP.1\\OLD.BIN"));
    EXPECT_FALSE(s.Exists("C:\\UP.1\\OLD2.BIN"));
    EXPECT_FALSE(s.Exists(kMarker));
    // This holds only if the run ends before DecideRunMode reaches its deletion of the description
    // file, which spares that file in CheckOnly mode alone.
    EXPECT_TRUE(s.Exists(kDescFile)) << "not touched";
    EXPECT_FALSE(Shown(MSG_PROTOCOL_SELECTION));
    EXPECT_TRUE(s.host.runs.empty());
    EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UPSIEVE");
  }
}

TEST_F(RunScenario, NamesEnteredBeforeTheTransferAreDescribed) {
  UploadOnRun({});
  // The blank answers the banner and Z chooses the protocol.
  s.host.AddKeys(" Z");
  s.host.AddAnswer(true);
  for (const char* line : {"a.bin", "First file", "", "b.bin", "", ""}) s.host.AddLine(line);
  s.host.AddAnswer(true);
  s.host.AddDefaultAnswer();
  EXPECT_EQ(s.Run(), kEntryExitService);
  // All six lines are read in order; file names are taken in upper case, description text as
  // typed.
  EXPECT_EQ(s.host.inputs, (std::vector<std::string>{"A.BIN", "First file", "", "B.BIN", "", ""}));
  // The record is read after the run has ended: the description file outlives it, so that a later
  // CheckOnly run can still use it.
  std::optional<PreDescRecord> record = FindPreDescription(kDescFile, "A.BIN");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->lines[0], "First file");
  EXPECT_EQ(s.host.runs.size(), 1u);
}

TEST_F(RunScenario, ProtocolFailureKeepsMarkerAndFilesForRecovery) {
  // A result other than 0 makes RunTransfer leave before the files are processed. The queued
  // answer on terminating the call is therefore without effect, and no spare key is needed.
  UploadOnRun({"PART.BIN"}, 3);
  ScriptDialogue(true, true);
  EXPECT_EQ(s.Run(), kEntryExitService);
  EXPECT_THAT(s.LogTexts(), Contains("protocol failure"));
  EXPECT_FALSE(Shown(MSG_CHECKING_UPLOADS));
  // The host's post-transfer call is made before the result is looked at, so a failed protocol
  // gets it too.
  EXPECT_EQ(s.host.postTransferCalls, 1);
  EXPECT_EQ(s.ReadFile(kMarker), MarkerOf("John Doe"));
  EXPECT_TRUE(s.Exists("C:\\UP.1\\PART.BIN"));
  EXPECT_THAT(s.LogTexts(), Not(Contains(Received("PART.BIN"))));
  EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UPSIEVE");

  // The caller's next run, now local, offers recovery.
  s.host.baudRate = 0;
  s.host.output.clear();
  // An own marker leads to the menu whatever the baud rate, which DecideRunMode reads only when
  // there is none. This key therefore goes to the menu, and the spare one to the rejected
  // PART.BIN.
  s.host.AddKeys("T");
  SpareKeys(1);
  s.Run();
  EXPECT_TRUE(Shown(MSG_LAST_UPLOAD_INCOMPLETE));
  EXPECT_THAT(s.LogTexts(), Contains(Received("PART.BIN")));
  EXPECT_TRUE(Checked("PART.BIN"));
  EXPECT_FALSE(s.Exists(kMarker));
}

TEST_F(RunScenario, ProtocolFailureLogEndsWithItsLine) {
  // DEBUG makes directory changes show up in the log, which the order of the last two lines is
  // judged by.
  s.WriteConfig(std::string(kPackerlessConfig) + "DEBUG\n");
  UploadOnRun({"PART.BIN"}, 3);
  ScriptDialogue(true, false);
  EXPECT_EQ(s.Run(), kEntryExitService);
  std::vector<std::string> log = s.LogTexts();
  // With fewer than two lines the unsigned size() - 2 below would wrap around.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "change dir successfull: \\UPSIEVE");
  EXPECT_EQ(log.back(), "protocol failure");
}

TEST_F(RunScenario, EmptyReceiveDirectoryEndsWithoutCountdown) {
  UploadOnRun({});
  // The caller agrees to end the call, yet without any received file there is no countdown and the
  // call goes on.
  ScriptDialogue(true, true);
  EXPECT_EQ(s.Run(), kEntryExitService);
  EXPECT_TRUE(Shown(MSG_CHECKING_UPLOADS));
  EXPECT_FALSE(Shown(MSG_TERMINATING_CALL));
  EXPECT_FALSE(s.host.callEnded);
  EXPECT_FALSE(s.Exists(kMarker));
}

TEST_F(RunScenario, LogFilesAreDeletedAndNeverChecked) {
  s.WriteConfig(std::string(kPackerlessConfig) + "DEBUG\n");
  // The names are set in lower case and the files arrive in upper case, so the match rests on the
  // names being converted when the environment is read. PROBOARD.LOG needs no variable.
  s.SetEnv("DSZLOG", "dsz.log");
  s.SetEnv("CEXYZ.LOG", "xyz.log");
  UploadOnRun({"DSZ.LOG", "PROBOARD.LOG", "XYZ.LOG"});
  ScriptDialogue(true, true);
  EXPECT_EQ(s.Run(), kEntryExitService);
  std::vector<std::string> log = s.LogTexts();
  // The path and the result of the deletion are two neighbouring log entries. The result is -1, as
  // the test directory holds no such file.
  auto probe = std::find(log.begin(), log.end(), "C:\\TEST.1\\PROBOARD.LOG");
  // Both checks must stop the test, because probe[1] is read next and would otherwise lie past the
  // end.
  ASSERT_NE(probe, log.end());
  ASSERT_NE(probe + 1, log.end());
  EXPECT_EQ(probe[1], "delete = -1");
  auto first = std::find_if(log.begin(), log.end(), [](const std::string& line) {
    return line.starts_with("received file");
  });
  // The old host log is cleared from the test directory before the first received file is handled.
  EXPECT_LT(probe, first);
  for (const char* name : {"DSZ.LOG", "PROBOARD.LOG", "XYZ.LOG"}) {
    EXPECT_THAT(log, Contains(Received(name)));
    // A log file is deleted where it lies and not moved to the bad directory as a rejected file
    // is.
    EXPECT_FALSE(Checked(name));
    EXPECT_FALSE(s.Exists(std::string("C:\\UP.1\\") + name));
  }
  // The cursor goes to this position when a file is checked; the test with the bad directory on D:
  // expects it for its one file.
  EXPECT_THAT(s.host.gotos, Not(Contains(std::make_pair(4, 6)))) << "no file was checked";
  // Files were found, so the countdown runs; no key ends the call.
  EXPECT_TRUE(Shown(MSG_TERMINATING_CALL));
  EXPECT_TRUE(s.host.callEnded);
  EXPECT_FALSE(s.Exists(kMarker));
}

TEST_F(RunScenario, HiddenFileIsLeftAlone) {
  UploadOnRun({".hidden", "SEEN.BIN"});
  ScriptDialogue(true, false);
  SpareKeys(1);
  s.Run();
  EXPECT_TRUE(s.Exists("C:\\UP.1\\.hidden"));
  auto bad = std::filesystem::directory_iterator(s.drives.HostPath('C', "BAD"));
  // A default-constructed directory iterator is the end, so the distance is the number of entries
  // in the bad directory.
  EXPECT_EQ(std::distance(bad, std::filesystem::directory_iterator()), 1) << "only SEEN.BIN";
  EXPECT_EQ(s.ReadFile("C:\\UP.1\\.hidden"), "uploaded .hidden");
  EXPECT_THAT(s.LogTexts(), Contains(Received("SEEN.BIN")));
  EXPECT_TRUE(Checked("SEEN.BIN"));
  // Each such line must name SEEN.BIN, which also rules out the hidden file under a changed or
  // shortened name.
  for (const std::string& line : s.LogTexts()) {
    if (line.starts_with("received file")) {
      EXPECT_EQ(line, Received("SEEN.BIN"));
    }
  }
}

TEST_F(RunScenario, WhatTheCheckLeavesInTheReceiveDirectoryIsDeleted) {
  // A bad directory on another drive: the rejected file is not moved.
  std::string config = kPackerlessConfig;
  // Swaps just the 9 characters up to the drive's colon, so the rest of the path stays. If the
  // configuration lacked this text, replace would throw.
  config.replace(config.find("BADDIR C:"), 9, "BADDIR D:");
  s.WriteConfig(config);
  s.drives.Map(s.host.machine(), 'D');
  std::filesystem::create_directories(s.drives.HostPath('D', "BAD"));
  UploadOnRun({"KEPT.BIN"});
  ScriptDialogue(true, false);
  SpareKeys(1);
  EXPECT_EQ(s.Run(), kEntryExitService);
  // Proves that the file did go through the check, so its absence below comes from the clean-up
  // afterwards.
  EXPECT_THAT(s.host.gotos, Contains(std::make_pair(4, 6)));
  EXPECT_FALSE(s.Exists("C:\\UP.1\\KEPT.BIN"));
}

TEST_F(RunScenario, RejectReasonIsResetAfterEveryFile) {
  // ProcessReceivedFiles is called without a run around it, so the state that start-up would have
  // set is prepared by hand.
  ResetModuleState();
  SetHomeDir();
  checkConfig.ulDir = "C:\\UP.1\\";
  checkConfig.testDir = "C:\\TEST.1\\";
  // A host log is deleted unchecked, so no verdict of a check can overwrite the reason set below.
  s.WriteFile("C:\\UP.1\\PROBOARD.LOG", "host log");
  rejectReason = RejectVirus;
  // The processing never returns; it leaves by this exception, which has to be caught here because
  // Run is not used.
  EXPECT_THROW(ProcessReceivedFiles(), ModuleExit);
  EXPECT_EQ(rejectReason, RejectNone);
  EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UPSIEVE");
}

// One way through the countdown: the key pressed, when it comes, and what the run must then have
// done.
struct CountdownCase {
  char key;         // 0: none
  int afterNumber;  // the key arrives once this many numbers are shown
  bool callEnded;
  int numbers;
};

void PrintTo(const CountdownCase& c, std::ostream* os) {
  *os << "key " << (c.key ? std::string(1, c.key) : "none") << " after number " << c.afterNumber;
}

class EndOfRun : public RunScenario, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(EndOfRun, CountdownAfterTheCheck) {
  UploadOnRun({"ONE.BIN"});
  ScriptDialogue(true, true);
  // Marks where the countdown starts, so that an \x03 printed earlier in the run is not counted as
  // a number.
  const std::string countdown = std::string(MSG_TERMINATING_CALL) + " ";
  bool pressed = false;
  // The key is added only while the countdown runs, since one queued in advance would be taken by
  // an earlier prompt. The hook is called again and again, and pressed keeps it to a single key.
  s.host.onPoll = [&] {
    size_t start = s.host.output.find(countdown);
    if (pressed || GetParam().key == 0 || start == std::string::npos) return;
    std::string shown = s.host.output.substr(start);
    if (std::count(shown.begin(), shown.end(), '\x03') == GetParam().afterNumber) {
      s.host.AddKeys(std::string(1, GetParam().key));
      pressed = true;
    }
  };
  EXPECT_EQ(s.Run(), kEntryExitService);
  EXPECT_TRUE(Checked("ONE.BIN"));
  std::string shown = s.host.output.substr(s.host.output.find(countdown));
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\x03'), GetParam().numbers);
  EXPECT_EQ(s.host.callEnded, GetParam().callEnded);
  EXPECT_FALSE(s.Exists(kMarker));
  EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UPSIEVE");
}

// W after the third number stops the countdown and keeps the call, A after the first ends the call
// at once, and with no key all ten numbers pass before the call ends.
INSTANTIATE_TEST_SUITE_P(Keys, EndOfRun,
                         ::testing::Values(CountdownCase{'W', 3, false, 3},
                                           CountdownCase{'A', 1, true, 1},
                                           CountdownCase{0, 0, true, 10}));

TEST_F(RunScenario, LocalCallerChecksTheFilesPresent) {
  // At baud rate 0 DecideRunMode leaves the receive directory as it is, and RunTransfer makes the
  // pre-transfer call but runs no protocol and makes no post-transfer call.
  s.host.baudRate = 0;
  s.WriteFile("C:\\UP.1\\LOCAL.BIN", "put there by the sysop");
  ScriptDialogue(true, false);
  SpareKeys(1);
  EXPECT_EQ(s.Run(), kEntryExitService);
  EXPECT_EQ(s.host.preTransferCalls, 1);
  EXPECT_EQ(s.host.postTransferCalls, 0);
  EXPECT_TRUE(s.host.runs.empty());
  EXPECT_THAT(s.LogTexts(), Contains(Received("LOCAL.BIN")));
  EXPECT_TRUE(Checked("LOCAL.BIN"));
  EXPECT_FALSE(s.Exists("C:\\UP.1\\LOCAL.BIN"));
  EXPECT_FALSE(s.Exists(kMarker));
}

}  // namespace
