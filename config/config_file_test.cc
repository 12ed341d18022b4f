/*
 * Feeds short configuration texts through LoadConfig on a scripted host and compares what they
 * leave in the global checkConfig, on the screen and on disk. Apart from one whole-run test, the
 * tests build a ConfigSetting, whose constructor resets the module state and fills in the run
 * state. A test that needs another node must therefore set it after the constructor and before
 * Load, because directory names take their node suffix while the lines are read. Load gives false
 * when the run left through the exit service; settings made by earlier lines can still be checked
 * then.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "config/config_test_setting.h"
#include "core/catalogue.h"
#include "core/check_config.h"

namespace {

using config_test::ConfigSetting;
using config_test::Joined;

// One line of a configuration file and what it gives. `field` names what the
// row looks at; "result" is "accepted" or "version error".
struct LineCase {
  // The whole file text with its line ends written out, so one row can hold several lines or a
  // block.
  const char* file;
  const char* field;
  std::string expected;
};

// GoogleTest finds this overload through the argument's namespace and uses it to name the row in
// its messages, instead of dumping the bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << "\"" << c.file << "\" " << c.field; }

// Turns any checked field into text so that one table can cover strings, numbers and lists. A
// misspelt field name gives "unknown field ...", which matches no expected value and so fails the
// row. maxAge is joined with its source text, as in "5153 01.01.90".
std::string FieldText(const std::string& field, bool accepted) {
  const CheckConfig& c = checkConfig;
  if (field == "result") return accepted ? "accepted" : "version error";
  if (field == "moveDir") return c.moveDir;
  if (field == "badDir") return c.badDir;
  if (field == "testDir") return c.testDir;
  if (field == "includeFile") return c.includeFile;
  if (field == "banner") return c.banner;
  if (field == "defaultExt") return c.defaultExt;
  if (field == "replaceBlank") return std::string(1, c.replaceBlank);
  if (field == "dlc") return c.dlc;
  if (field == "ulArea") return std::to_string(c.ulArea);
  if (field == "maxAge") return std::to_string(c.maxAge) + " " + c.maxAgeText;
  if (field == "unwanted") return Joined(c.unwanted);
  if (field == "killFile") return Joined(c.killFile);
  return "unknown field " + field;
}

class SingleLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(SingleLineTest, GivesItsResult) {
  ConfigSetting setting;
  // Replaces the constructor's node "2" before loading, so the directory rows expect ".1\" at the
  // end.
  runState.node = "1";
  bool accepted = setting.Load(GetParam().file);
  EXPECT_EQ(FieldText(GetParam().field, accepted), GetParam().expected) << GetParam().file;
}

// The rows pin how a line is split and which keyword wins. Only a space starts a value, so
// "MOVEDIR<tab>C:\A B\" gives "B\", and with a tab alone there is no value and the older one
// stays. TESTDIR is tested before BANNER, so a banner path containing it sets testDir: the last
// character "T" goes and ".1\" is added. Trailing blanks count, which refuses "2.10 " and makes
// "END " a list entry. UNWANTED must be the whole line. 01.01.90 packs to 10*512 + 1*32 + 1 =
// 5153.
INSTANTIATE_TEST_SUITE_P(
    Lines, SingleLineTest,
    ::testing::Values(
        LineCase{"VERSION 2.10\n", "result", "accepted"},
        LineCase{"  version 2.10\n", "result", "accepted"},
        LineCase{"VERSION 2.1\n", "result", "version error"},
        LineCase{"VERSION 2.10 \n", "result", "version error"},
        LineCase{"VERSION\n", "result", "version error"},
        LineCase{"VERSION 2.10\nVERSION\n", "result", "accepted"},
        LineCase{"   MOVEDIR   D:\\FILES\\NEW\\\n", "moveDir", "D:\\FILES\\NEW\\"},
        LineCase{"MOVEDIR C:\\OLD\\\nMOVEDIR\tC:\\FILES\\\n", "moveDir", "C:\\OLD\\"},
        LineCase{"MOVEDIR\tC:\\A B\\\n", "moveDir", "B\\"},
        LineCase{"MOVEDIR C:\\FILES\\ ; new files\n", "moveDir", "C:\\FILES\\ ; new files"},
        LineCase{"XMOVEDIR C:\\A\\\n", "moveDir", "C:\\A\\"},
        LineCase{"BANNER C:\\TESTDIR\\BANNER.TXT\n", "testDir", "C:\\TESTDIR\\BANNER.TX.1\\"},
        LineCase{"BANNER C:\\TESTDIR\\BANNER.TXT\n", "banner", ""},
        LineCase{"BADDIR C:\\MOVEDIR\\\n", "moveDir", "C:\\MOVEDIR\\"},
        LineCase{"BADDIR C:\\MOVEDIR\\\n", "badDir", ""},
        LineCase{"INCLUDEFILE C:\\BBS\\BANNER.TXT\n", "includeFile", "C:\\BBS\\BANNER.TXT"},
        LineCase{"TESTDIR C:\\UPTEST\n", "testDir", "C:\\UPTES.1\\"},
        LineCase{"DEFAULTEXT .ARJX\n", "defaultExt", ".ARJ"},
        LineCase{"REPLACEBLANK _-\n", "replaceBlank", "_"},
        LineCase{"DLC [000000]\n", "dlc", "[000000"}, LineCase{"ULAREA 12abc\n", "ulArea", "12"},
        LineCase{"ULAREA 5\nULAREA abc\n", "ulArea", "0"},
        LineCase{"MAXAGE 01.01.90\n", "maxAge", "5153 01.01.90"},
        LineCase{"unwanted\nA.TXT\nEND\n", "unwanted", "A.TXT"},
        LineCase{"UNWANTED FILES\nA.TXT\nEND\n", "unwanted", ""},
        LineCase{"KILLFILE\nEND \nB.TXT\nEND\n", "killFile", "END |B.TXT"}));

// Without a VERSION line nothing is compared, so even an empty file is accepted. A changed initial
// value in the settings has to be changed here too.
TEST(LoadConfigTest, EmptyFileGivesTheInitialValues) {
  ConfigSetting setting;
  ASSERT_TRUE(setting.Load(""));
  const CheckConfig& c = checkConfig;
  EXPECT_EQ(c.maxAge, 0);  // no age limit
  EXPECT_EQ(c.dlc, "[00]");
  EXPECT_EQ(c.replaceBlank, ' ');
  EXPECT_EQ(c.defaultExt, ".ZIP");
  EXPECT_EQ(c.ulArea, 0);
  EXPECT_EQ(c.addUploader, 0);
  EXPECT_FALSE(c.debug);
  EXPECT_FALSE(c.contentDupes);
  EXPECT_TRUE(c.testDir.empty() && c.ulDir.empty() && c.moveDir.empty());
  EXPECT_TRUE(protocolTable.empty());
  EXPECT_TRUE(packerTable.empty());
}

// The keyword needs no value, but it acts only on a line that reaches the keyword tests: a comment
// is skipped before them, and inside KILLFILE the word is just a list entry.
TEST(LoadConfigTest, ContentDupesIsASwitchOfItsOwnLine) {
  const struct {
    const char* file;
    bool on;
  } cases[] = {
      {"CONTENTDUPES\n", true},
      {"  contentdupes\r\n", true},
      {"; CONTENTDUPES\n", false},
      {"DEBUG\nULAREA 3\n", false},
      {"KILLFILE\nCONTENTDUPES\nEND\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A new setting for each row, since nothing in LoadConfig turns the switch off again and a row
    // before would otherwise decide the result.
    ConfigSetting setting;
    ASSERT_TRUE(setting.Load(c.file));
    EXPECT_EQ(checkConfig.contentDupes, c.on);
  }
}

// The two last lines carry no directory: "TESTDIR" has no blank and so no value, "ULDIR " has an
// empty one. Both must leave the earlier result alone; an empty value has no last character to
// drop and would otherwise end up as a bare ".3\".
TEST(LoadConfigTest, NodeSuffixOfTestAndReceiveDirectories) {
  ConfigSetting setting;
  runState.node = "3";
  ASSERT_TRUE(setting.Load("TESTDIR C:\\UPTEST\\\nULDIR C:\\UPLOAD\\\nTESTDIR\nULDIR \n"));
  EXPECT_EQ(checkConfig.testDir, "C:\\UPTEST.3\\");
  EXPECT_EQ(checkConfig.ulDir, "C:\\UPLOAD.3\\");
}

// The width of 79 applies to the value as written, not to the result. Here all 79 characters pass,
// the backslash goes and ".12\" comes on, which makes 82; cutting again afterwards would lose the
// end of the path.
TEST(LoadConfigTest, ReceiveDirectoryGrowingPastItsFieldIsKeptWhole) {
  ConfigSetting setting;
  runState.node = "12";
  std::string dir = "C:\\" + std::string(75, 'U') + "\\";  // 79 characters
  ASSERT_TRUE(setting.Load("ULDIR " + dir + "\n"));
  EXPECT_EQ(checkConfig.ulDir, "C:\\" + std::string(75, 'U') + ".12\\");
}

// The two uploader keywords share one field, alias giving 2 and name giving 1, so the later line
// decides. The numbers show that a sign is read and that several blanks may precede it.
// "Scan1Vers" holds "VERS" but not "VERSION", so it does not set off the version comparison.
TEST(LoadConfigTest, LaterSettingsWinAndUploaderFlagsOverwriteEachOther) {
  ConfigSetting setting;
  ASSERT_TRUE(
      setting.Load("BADDIR C:\\BAD1\\\nBADDIR C:\\BAD2\\\nADDUPLOADERALIAS\naddUploaderName\n"
                   "SYSOPAREA -3\nUSERAREA  +4\nScan1Vers " +
                   std::string(40, 'V') + "\ndebug\n"));
  EXPECT_EQ(checkConfig.badDir, "C:\\BAD2\\");
  EXPECT_EQ(checkConfig.addUploader, 1);
  EXPECT_EQ(checkConfig.sysopArea, -3);
  EXPECT_EQ(checkConfig.userArea, 4);
  EXPECT_EQ(checkConfig.scan1Vers, std::string(29, 'V'));
  EXPECT_TRUE(checkConfig.debug);
}

// A read stops after 254 characters and the next one goes on from there. With 254 X the second
// read starts exactly at "DEBUG"; with 252 the first read ends in "DE" and the second holds only
// "BUG", so neither piece contains the keyword.
TEST(LoadConfigTest, AReadTakesAtMost254Characters) {
  {
    ConfigSetting setting;
    ASSERT_TRUE(setting.Load(std::string(254, 'X') + "DEBUG\n"));
    EXPECT_TRUE(checkConfig.debug) << "the rest of the line comes back as a line of its own";
  }
  {
    ConfigSetting setting;
    ASSERT_TRUE(setting.Load(std::string(252, 'X') + "DEBUG\n"));
    EXPECT_FALSE(checkConfig.debug) << "DE and BUG fall into two reads";
  }
}

// Lines are cut at the line feed only, so the carriage return has to be gone through text mode
// reading; otherwise it would stay at the end of moveDir. A semicolon after leading blanks or tabs
// still makes a comment.
TEST(LoadConfigTest, CommentsAndCrLfLines) {
  ConfigSetting setting;
  ASSERT_TRUE(setting.Load("; DEBUG\r\n  \t; ULAREA 3\r\n\r\nMOVEDIR C:\\NEW\\\r\n"));
  EXPECT_FALSE(checkConfig.debug);
  EXPECT_EQ(checkConfig.ulArea, 0);
  EXPECT_EQ(checkConfig.moveDir, "C:\\NEW\\");
}

// Entries past the capacity (20 for KILLFILE, 5 for DESCFILE) are dropped, yet the block is read
// on to its END so that they do not act as keywords. Blank and comment lines take no place. A
// second UNCHECKED block replaces the first list, and its entry keeps its trailing blanks.
TEST(ListBlockTest, CapacitiesCommentsAndRepeatedBlocks) {
  ConfigSetting setting;
  std::string kills = "KILLFILE\n";
  for (int i = 1; i <= 25; ++i) kills += "k" + std::to_string(i) + ".txt\n";
  kills += "END\n";
  ASSERT_TRUE(setting.Load(kills +
                           "DESCFILE\nA\nB\n; a comment\n\n   C\nD\nE\nF\nend\n"
                           "UNCHECKED\n.GIF\n.JPG\nEND\nUNCHECKED\n  .txt  \nEND\nDEBUG\n"));
  ASSERT_EQ(checkConfig.killFile.size(), 20u);
  EXPECT_EQ(checkConfig.killFile.front(), "K1.TXT");
  EXPECT_EQ(checkConfig.killFile.back(), "K20.TXT");
  EXPECT_EQ(Joined(checkConfig.descFile), "A|B|C|D|E");
  EXPECT_EQ(Joined(checkConfig.unchecked), ".TXT  ");
  EXPECT_TRUE(checkConfig.debug) << "reading goes on after the blocks";
}

// Text after the block keyword is ignored, and "ULAREA 3" becomes an entry instead of a setting. A
// list without END swallows the rest of the file, DEBUG included, but keeps what it gathered,
// unlike an unfinished PROTOCOL or PACKER block.
TEST(ListBlockTest, KeywordsInsideABlockAndABlockWithoutEnd) {
  ConfigSetting setting;
  ASSERT_TRUE(setting.Load("KILLFILE C:\\IGNORED\nULAREA 3\nEND\nDESCFILE\nfile_id.diz\nDEBUG\n"));
  EXPECT_EQ(Joined(checkConfig.killFile), "ULAREA 3");
  EXPECT_EQ(checkConfig.ulArea, 0);
  EXPECT_EQ(Joined(checkConfig.descFile), "FILE_ID.DIZ|DEBUG");
  EXPECT_FALSE(checkConfig.debug);
}

// LoadConfig is called directly, as Load would write the file. Only the marker without a node
// suffix in the home directory goes; the one of node 2 in the host directory must stay.
TEST(LoadConfigTest, MissingFileLeavesSilentlyAndDeletesTheBareBusyMarker) {
  ConfigSetting setting;
  setting.s.WriteFile("C:\\UPSIEVE\\SIV_BUSY", "John Doe\n");
  setting.s.WriteFile("C:\\PB\\SIV_BUSY.2", "John Doe\n");
  EXPECT_FALSE(setting.Call([] { LoadConfig(); }));
  EXPECT_TRUE(setting.left);
  EXPECT_FALSE(setting.callerGone);
  EXPECT_EQ(setting.s.host.output, "");
  EXPECT_FALSE(setting.s.Exists("C:\\UPSIEVE\\SIV_29.LOG"));
  EXPECT_FALSE(setting.s.Exists("C:\\UPSIEVE\\SIV_BUSY"));
  EXPECT_TRUE(setting.s.Exists("C:\\PB\\SIV_BUSY.2"));
}

// Goes through the whole run instead of LoadConfig alone: with no configuration written, it must
// end before the first screen or log output.
TEST(LoadConfigTest, MissingFileEndsAWholeRunWithNothingLoggedOrShown) {
  scripted::Scenario s;
  EXPECT_EQ(s.Run(), kEntryExitService);
  EXPECT_EQ(s.host.output, "");
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\SIV_29.LOG"));
}

// The version error screen of this edition, byte for byte.
std::string VersionErrorScreen() {
  // The texts are spelled out here instead of taken from the MSG_ constants, so that a changed
  // constant shows up as a failure.
  bool german = std::string(kEdition) == "de";
  std::string wrong = german ? "falsche Version des CFG Files" : "wrong version of CFG File";
  std::string inform = german ? "Bitte SysOp informieren" : "Please Inform Sysop";
  std::string proceed = german ? "um weiterzumachen" : "to continue";
  // The three line feeds come from two prints: one ends the version line, two open the next.
  return "\x0C\x07SysOp confused :-)), \x01" + wrong + "\x07\n\n\n" + inform + "!! \n" +
         "\x07[\x03RETURN\x07] " + proceed + "...";
}

// MOVEDIR stands before the refused version and has acted; BADDIR stands after it and is never
// read. The queued key ends the wait.
TEST(VersionErrorTest, ScreenKeyAndExitAfterTheLinesBefore) {
  ConfigSetting setting;
  setting.s.WriteFile("C:\\UPSIEVE\\SIV_BUSY", "John Doe\n");
  setting.s.host.AddKeys("\r");
  EXPECT_FALSE(setting.Load("MOVEDIR C:\\NEW\\\nVERSION 2.00\nBADDIR C:\\BAD\\\n"));
  EXPECT_FALSE(setting.callerGone) << "the key was waited for";
  EXPECT_EQ(setting.s.host.output, VersionErrorScreen());
  EXPECT_EQ(checkConfig.moveDir, "C:\\NEW\\");
  EXPECT_EQ(checkConfig.badDir, "");
  EXPECT_FALSE(setting.s.Exists("C:\\UPSIEVE\\SIV_BUSY"));
  EXPECT_FALSE(setting.s.Exists("C:\\UPSIEVE\\SIV_29.LOG"));
}

// The numbers are (year - 1980) * 512 + month * 32 + day: 15.03.94 gives 14*512 + 96 + 15 = 7279.
// A date out of range sets no limit but keeps its text, cut to 12 characters, which turns the long
// year into 901234.
TEST(MaxAgeTest, ValuesAndTheIgnoredDate) {
  struct Case {
    const char* line;
    int32_t maxAge;
    const char* text;
  };
  const Case cases[] = {
      {"MAXAGE 15.03.94", 7279, "15.03.94"},
      {"MAXAGE 31.12.25", 23455, "31.12.25"},
      {"MAXAGE 31.12.2025", 23455, "31.12.2025"},
      {"MAXAGE 01.01", 10273, "01.01"},  // the year counts as 0, so 2000
      {"MAXAGE 01.01.1979", 0, "01.01.1979"},
      {"MAXAGE 01.01.2108", 0, "01.01.2108"},
      {"MAXAGE 01.01.90123456789", 0, "01.01.901234"},
      {"MAXAGE", 0, ""},
  };
  for (const Case& c : cases) {
    ConfigSetting setting;
    ASSERT_TRUE(setting.Load(std::string(c.line) + "\n"));
    EXPECT_EQ(checkConfig.maxAge, c.maxAge) << c.line;
    EXPECT_EQ(checkConfig.maxAgeText, c.text) << c.line;
  }
}

}  // namespace
