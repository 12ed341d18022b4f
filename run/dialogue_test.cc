/*
 * Plays the caller at each step of the upload dialogue on a scripted host: keys, answers and input
 * lines are queued first, then the step runs, then the screen, the run state, the current
 * directory or the busy marker is compared. Screen rows pair a text pattern with attribute runs:
 * {77} repeats the character before it 77 times, and 7F*32 means 32 cells of attribute 7F. The
 * choice tests share one scenario with a marker file and a protocol table, and recognise the end
 * of a run by the ModuleExit it throws. Texts that differ by language are picked through
 * English().
 */
#include "run/dialogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/check_config.h"
#include "core/expected_rows.h"
#include "core/file_utils.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/scripted/scenario.h"
#include "host/scripted/scripted_host.h"
#include "run/transfer.h"

namespace {

using expected::English;
using expected::Row;

class DialogueScreenTest : public expected::ScreenTest {};

// The runs of a row have to add up to the width of its text. The box is 79 cells wide, as in the
// title: 2 + 73 + 4.
const Row kTop = {"┌─{77}┐", "7F*78 78*1"};
const Row kTitle = {"│ {4}SIV v2.10  PROBoard Upload Checker {39}│", "7F*2 71*73 78*4"};
const Row kSeparator = {"├─{77}┤", "7F*1 78*78"};
const Row kEmpty = {"│ {77}│", "7F*78 78*1"};
const Row kBottom = {"└─{77}┘", "7F*1 78*78"};

TEST_F(DialogueScreenTest, BannerRowByRow) {
  host.AddKeys("Q");
  ShowBanner();
  EXPECT_TRUE(expected::ScreenIs(
      host.screen,
      {kTop,
       kTitle,
       kSeparator,
       kBottom,
       {English() ? " {30}Press Any Key" : " {30}Drueck ein Taste", English() ? "0F*43" : "0F*46"}},
      0x07));
  // The prompt stands on row 5, so the key also ends that line.
  EXPECT_EQ(host.screen.CursorRow(), 6);
  EXPECT_EQ(host.screen.Attribute(), 0x07);
}

TEST_F(DialogueScreenTest, BannerTakesTheKeyAfterALineFeed) {
  host.AddKeys("\nQZ");
  ShowBanner();
  // The line feed is passed over, Q is taken as the key, and Z stays queued for the next step.
  ASSERT_EQ(host.keys_.size(), 1u);
  EXPECT_EQ(host.keys_.front(), 'Z');
}

// The protocol menu from its heading to its prompt, around the protocol rows.
std::vector<Row> MenuRows(const std::vector<Row>& protocolRows) {
  std::vector<Row> rows = {
      kTop,
      kTitle,
      kSeparator,
      {English() ? "│ {28}Protocol Selection {31}│" : "│ {28}Protokoll  Auswahl {31}│",
       "7F*29 71*49 78*1"},
      kSeparator,
      kEmpty};
  rows.insert(rows.end(), protocolRows.begin(), protocolRows.end());
  rows.push_back(kEmpty);
  rows.push_back(
      {English() ? "│ {31}- QUIT without choice {25}│" : "│ {31}-  ENDE ohne Auswahl {26}│",
       "7F*25 70*53 78*1"});
  rows.push_back(kEmpty);
  rows.push_back(kBottom);
  rows.push_back({"", ""});
  rows.push_back(
      {English() ? " {33}Your Choice : " : " {33}Deine Wahl : ", English() ? "0F*47" : "0F*46"});
  return rows;
}

TEST_F(DialogueScreenTest, ProtocolMenuRowByRow) {
  // A name of 40 characters is the longest that keeps the frame in place. ZMODEM is padded to
  // match it: 6 + 37 and 40 + 3 both give 43 cells.
  protocolTable = {{'Z', "ZMODEM", "DSZ"}, {'K', std::string(40, 'N'), "KERMIT"}};
  DrawProtocolMenu();
  EXPECT_TRUE(expected::ScreenIs(host.screen,
                                 MenuRows({{"│ {31}Z  ZMODEM {37}│", "7F*32 70*3 78*44"},
                                           {"│ {31}K  N{40} {3}│", "7F*32 70*3 78*44"}}),
                                 0x07));
  // Key letters and the dash stand in column 33.
  EXPECT_EQ(host.screen.At(33, 7).ch, 'Z');
  EXPECT_EQ(host.screen.At(33, 8).ch, 'K');
  EXPECT_EQ(host.screen.At(33, 10).ch, '-');
}

TEST_F(DialogueScreenTest, ProtocolMenuWithoutProtocols) {
  DrawProtocolMenu();
  EXPECT_TRUE(expected::ScreenIs(host.screen, MenuRows({}), 0x07));
}

TEST_F(DialogueScreenTest, LongerProtocolNameWidensOnlyItsRow) {
  protocolTable = {{'L', std::string(41, 'N'), "LONG"}, {'Z', "ZMODEM", "DSZ"}};
  DrawProtocolMenu();
  // One character more makes 32 + 3 + 45 = 80 cells. The name is not cut, the right frame moves
  // out by one, and the next protocol still follows directly on row 8.
  EXPECT_TRUE(expected::RowIs(host.screen, 7, "│ {31}L  N{41} {3}│", "7F*32 70*3 78*45", 0x07));
  EXPECT_TRUE(expected::RowIs(host.screen, 8, "│ {31}Z  ZMODEM {37}│", "7F*32 70*3 78*44", 0x07));
  EXPECT_TRUE(expected::RowIs(host.screen, 9, kEmpty.text, kEmpty.runs, 0x07));
}

TEST_F(DialogueScreenTest, PreEntryBoxRowByRow) {
  // Answering no means the question is the last thing on the screen, with no name prompt after it.
  host.AddAnswer(false);
  DrawPreEntryBox();
  EnterFileNames();
  std::vector<Row> rows = {
      kTop,
      {English()
           ? "│ {3}To avoid dupe uploads, SIV gives you the ability, to enter the desired {4}│"
           : "│ {3}Um Dupe Uploads zu verhindern, hast Du die Moeglichkeit, die Filenamen, {3}│",
       "7F*4 71*71 78*4"},
      {English() ? "│ {3}filesnames, before you start uploading. {35}│"
                 : "│ {3}die Du uploaden willst, vorher einzugeben. {32}│",
       "7F*2 71*70 78*7"},
      {English() ? "│ {3}Also, you may enter file descriptions before you start uploading! {9}│"
                 : "│ {3}Ebenfalls kannst Du Filebeschreibungen vor dem Upload eingeben !! {9}│",
       "7F*2 71*67 78*10"},
      kBottom,
      {"", ""},
      {English() ? "Would you like to enter the filenames ? "
                 : "Willst Du die Dateinamen eingeben ? ",
       English() ? "0F*40" : "0F*36"},
  };
  EXPECT_TRUE(expected::ScreenIs(host.screen, rows, 0x07));
}

// The caller's choice in the protocol menu, in a module setting.
class ProtocolChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first because it would wipe the marker path, the directory and the protocol
    // table set below.
    ResetModuleState();
    s.host.Bind();
    SetHomeDir();
    runState.busyMarkerPath = "C:\\PB\\SIV_BUSY.1";
    s.WriteFile(runState.busyMarkerPath, "John Doe");
    checkConfig.ulDir = "C:\\UP.1\\";
    // The second Z entry must never be chosen, and the entry with the dash as its key must not
    // keep the dash from ending the run.
    protocolTable = {{'Z', "ZMODEM", "RZ -B"}, {'Z', "SECOND", "SZ"}, {'-', "DASH", "DASH"}};
  }
  // True when the choice ended the run.
  bool Choose(const std::string& keys) {
    s.host.AddKeys(keys);
    try {
      ChooseProtocol();
    } catch (const ModuleExit& exit) {
      // A hang-up throws the same exception with callerGone set, so a script that runs out of keys
      // does not pass for a deliberate quit.
      EXPECT_FALSE(exit.callerGone);
      return true;
    }
    return false;
  }
  scripted::Scenario s;
};

TEST_F(ProtocolChoiceTest, FirstProtocolOfTheKeyInEitherCase) {
  for (const char* key : {"Z", "z"}) {
    EXPECT_FALSE(Choose(key));
    // The command "RZ -B" is split at the blank. The program keeps its case, while the parameters
    // are lower-cased and end in a blank.
    EXPECT_EQ(runState.protocolProgram, "RZ");
    EXPECT_EQ(runState.protocolParams, "-b ");
    EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UP.1");
  }
  // The run goes on after a choice, so the marker has to stay.
  EXPECT_TRUE(s.Exists(runState.busyMarkerPath));
}

TEST_F(ProtocolChoiceTest, DashAndEnterLeaveWithoutTheMarker) {
  for (const char* key : {"-", "\r"}) {
    // Leaving deletes the marker, so each pass needs a new one.
    s.WriteFile(runState.busyMarkerPath, "John Doe");
    EXPECT_TRUE(Choose(key));
    EXPECT_FALSE(s.Exists(runState.busyMarkerPath));
    EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UPSIEVE");
    // Neither key may pick a protocol on the way out, not even the table's own dash entry.
    EXPECT_TRUE(runState.protocolProgram.empty());
  }
}

TEST_F(ProtocolChoiceTest, UnknownKeysAreIgnoredAndPrepareNothing) {
  // Q, 1 and escape match no protocol and are passed over until z arrives. The hex escape ends
  // before z only because z is not a hex digit; a letter from a to f there would become part of
  // it.
  EXPECT_FALSE(Choose("Q1\x1bz"));
  // The key is kept as typed, not in the upper case of the table.
  EXPECT_EQ(runState.lastKey, 'z');
  EXPECT_EQ(runState.protocolProgram, "RZ");
}

TEST_F(ProtocolChoiceTest, WithoutProtocolsOnlyTheDashLeaves) {
  protocolTable.clear();
  // With an empty table ENTER no longer quits, so all three keys are read and only the dash ends
  // the run.
  EXPECT_TRUE(Choose("\rZ-"));
  EXPECT_EQ(runState.lastKey, '-');
  EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UPSIEVE");
  // The receive directory is made only once a protocol has been chosen.
  EXPECT_FALSE(s.Exists("C:\\UP.1"));
}

TEST_F(ProtocolChoiceTest, DebugLogNamesTheChoice) {
  checkConfig.debug = true;
  EXPECT_FALSE(Choose("z"));
  // The log shows the key as Z although z was typed.
  EXPECT_THAT(s.LogTexts(), ::testing::Contains("Protocol Selection    = Z ZMODEM"));
}

TEST_F(ProtocolChoiceTest, QuestionsAfterAnEmptyNameList) {
  // In order: yes to entering names, an empty name that ends the list at once, yes to the start,
  // yes to terminating.
  s.host.AddAnswer(true);
  s.host.AddLine("");
  s.host.AddAnswer(true);
  s.host.AddAnswer(true);
  EnterFileNames();
  AskStartAndTerminate();
  EXPECT_TRUE(runState.terminateAfterCheck);
  EXPECT_EQ(s.host.inputs.size(), 1u);
  const std::string expected =
      English() ? "Would you like to enter the filenames ? \nFile Name : \n\nReady to start your "
                  "upload now ? \nTerminate call after upload Check ? \nOK, let's go...\n"
                : "Willst Du die Dateinamen eingeben ? \nDateiname : \n\nAlles klar bei Dir um den "
                  "Upload zu starten ? \nVerbindung beenden nach Upload Check ? \nNa dann man los, "
                  "hau rein...\n";
  EXPECT_EQ(s.host.output, expected);
  EXPECT_EQ(s.host.screen.At(1, 1).attr, 0x0F);
}

TEST_F(ProtocolChoiceTest, NoNamesAndTheDefaultTerminateAnswer) {
  s.host.AddAnswer(false);
  s.host.AddAnswer(true);
  // Taking the default at the terminate question counts as no.
  s.host.AddDefaultAnswer();
  EnterFileNames();
  AskStartAndTerminate();
  EXPECT_TRUE(s.host.inputs.empty());
  EXPECT_FALSE(runState.terminateAfterCheck);
  EXPECT_TRUE(s.Exists(runState.busyMarkerPath));
}

TEST_F(ProtocolChoiceTest, StartAnsweredNoLeavesWithoutTheMarker) {
  // One answer is enough, as a no here leaves before the terminate question is asked.
  s.host.AddAnswer(false);
  EXPECT_THROW(AskStartAndTerminate(), ModuleExit);
  EXPECT_FALSE(s.Exists(runState.busyMarkerPath));
  EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UPSIEVE");
}

// PrepareReceiveDir: the receive directory moves to the current drive.
struct ReceiveDirCase {
  // The prepared form keeps its trailing backslash, while the current directory is reported
  // without one.
  std::string ulDir, prepared, current;
};

class ReceiveDirTest : public ::testing::TestWithParam<ReceiveDirCase> {};

TEST_P(ReceiveDirTest, IsMadeAndEntered) {
  scripted::Scenario s;
  ResetModuleState();
  checkConfig.ulDir = GetParam().ulDir;
  PrepareReceiveDir();
  EXPECT_EQ(checkConfig.ulDir, GetParam().prepared);
  EXPECT_EQ(s.host.CurrentDosDir(), GetParam().current);
}

INSTANTIATE_TEST_SUITE_P(
    Dirs, ReceiveDirTest,
    ::testing::Values(ReceiveDirCase{"D:\\UPLOAD.2\\", "C:\\UPLOAD.2\\", "C:\\UPLOAD.2"},
                      ReceiveDirCase{"c:\\UP.1\\", "C:\\UP.1\\", "C:\\UP.1"},
                      // Without a drive letter the directory stays as configured.
                      ReceiveDirCase{"\\UP.1\\", "\\UP.1\\", "C:\\UP.1"}));

}  // namespace
