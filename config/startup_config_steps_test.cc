// The start-up steps that rest on the configuration: the "/A" override, the
// refusal without receive or test directory, and the DEBUG detail lines.
#include "config/startup_config_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/config_test_setting.h"
#include "config/file_area.h"
#include "core/catalogue.h"

namespace {

using config_test::ConfigSetting;

// Names both directories the check insists on, and a MOVEDIR so that an override can be told from
// the configured value.
const char* const kDirs = "ULDIR C:\\UPLOAD\\\nTESTDIR C:\\UPTEST\\\nMOVEDIR C:\\FILES\\\n";

// Each replace puts in as many bytes as it takes out, so the record stays at 266 bytes and those
// after it keep their offsets. The directory may have at most 106 characters.
std::string Record(const std::string& name, const std::string& dir) {
  std::string record(kFileAreaRecordSize, '\0');
  record.replace(0, name.size(), name);
  record.replace(160, dir.size(), dir);
  return record;
}

// Area 1 unused, areas 2, 3 (a drive's root) and 7 defined.
std::string FileCfg() {
  // Area 1 has a directory but no name, so its byte 0 is 0 and it counts as undefined. The three
  // blank records stand for areas 4 to 6 and put area 7 at offset 6 * 266 = 1596.
  return Record("", "C:\\UNUSED") + Record("New", "D:\\FILES\\NEW") + Record("Root", "F:\\") +
         Record("", "") + Record("", "") + Record("", "") + Record("Seven", "E:\\SEVEN");
}

// ApplyDirectoryOverride with the entry's arguments ("UPSIEVE" first).
void Override(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "UPSIEVE");
  // The pointers are taken only after the insert above, which may move the strings. They point
  // into this function's own copy, which outlives the call.
  std::vector<char*> argv;
  for (std::string& word : arguments) argv.push_back(word.data());
  argv.push_back(nullptr);
  ApplyDirectoryOverride(static_cast<int>(arguments.size()), argv.data());
}

// An argument that names no defined area must leave both moveDir and ulArea as configured and log
// nothing; one that does changes both and logs a single line.
TEST(DirectoryOverrideTest, ArgumentsAndAreas) {
  struct Case {
    std::vector<std::string> arguments;
    const char* moveDir;
    int16_t ulArea;
    std::vector<std::string> log;
  };
  // "/A2x" stops at the x and gives 2. "/A99999" is given up at its fifth digit, where the number
  // passes 32767, before any record is read. "/A8" lies behind the last record, so the read comes
  // up short.
  const std::vector<Case> cases = {
      {{"/A7"}, "E:\\SEVEN\\", 7, {"Directory Override    = 7"}},
      {{"/A2x", "/A7"}, "D:\\FILES\\NEW\\", 2, {"Directory Override    = 2"}},
      {{"/A3"}, "F:\\", 3, {"Directory Override    = 3"}},  // no doubled backslash
      {{"/A"}, "C:\\FILES\\", 5, {}},
      {{"/A1"}, "C:\\FILES\\", 5, {}},  // an unused slot
      {{"/A8"}, "C:\\FILES\\", 5, {}},  // beyond the end
      {{"/A99999"}, "C:\\FILES\\", 5, {}},
      {{}, "C:\\FILES\\", 5, {}},
      {{"-A7"}, "C:\\FILES\\", 5, {}},
      {{"X", "/A7"}, "C:\\FILES\\", 5, {}},  // only the first argument counts
  };
  for (const Case& c : cases) {
    ConfigSetting setting;
    setting.s.WriteFile("C:\\PB\\FILECFG.PRO", FileCfg());
    // ULAREA 5 is an area none of the arguments name, so a 5 afterwards shows that the override
    // did not touch it.
    ASSERT_TRUE(setting.Load(std::string(kDirs) + "ULAREA 5\n"));
    Override(c.arguments);
    std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(checkConfig.moveDir, c.moveDir) << shown;
    EXPECT_EQ(checkConfig.ulArea, c.ulArea) << shown;
    EXPECT_EQ(setting.s.LogTexts(), c.log) << shown;
  }
}

// A PACKER block gives, line by line, the extension, the pack and unpack programs, then the pack,
// unpack and comment parameters. The second block ends one line early, which leaves its comment
// parameter empty. The lower-case text shows which settings loading turns to upper case: the
// scanner lines and pack parameters keep theirs.
const char* const kDebugConfig =
    "DEBUG\n"
    "MAXAGE 01.01.90\n"
    "BADDIR C:\\BAD\\\n"
    "SCANNER1 clamscan\nSCAN1PARA --no-summary\nSCAN1VERS ClamAV 1.4\n"
    "SCANNER2 scan2\nSCAN2PARA -a\nSCAN2VERS Two\n"
    "PACKER\n.zip\nzip\nunzip\n-q *a *p*f\n-o\n-z\nEND\n"
    "PACKER\n.arj\narj\narj\na *a *p*f\nx -y\nEND\n";

TEST(SettingsDumpTest, DumpAndDetailLinesWithTwoPackers) {
  ConfigSetting setting;
  // Only the first protocol log is set, so that the CEXYZLOG line shows "(not set)".
  runState.protocolLog = "DSZ.LOG";
  runState.busyMarkerPath = "C:\\PB\\SIV_BUSY.2";
  setting.s.WriteFile("C:\\PB\\FILECFG.PRO", FileCfg());
  ASSERT_TRUE(setting.Load(std::string(kDirs) + kDebugConfig));
  Override({"/A2"});
  WriteSettingsDump();
  WriteStartupDetailLines();

  std::vector<std::string> log = setting.s.LogTexts();
  // One override line, 12 lines from DEBUG MODE to free memory, 6 for each of the two packers, 6
  // for the scanners and 2 detail lines make 33. The count is asserted because log[12] is indexed
  // next.
  ASSERT_EQ(log.size(), 33u);
  const std::string freeMemory = "free memory           = ";
  // Free memory differs from run to run, so only its label and a number above 0 are checked. The
  // line is then cut to the label to let the whole log be compared at once.
  EXPECT_EQ(log[12].substr(0, freeMemory.size()), freeMemory);
  EXPECT_GT(std::stol(log[12].substr(freeMemory.size())), 0);
  log[12] = freeMemory;
  const std::vector<std::string> expected = {
      "Directory Override    = 2",
      "DEBUG MODE            = enabled",
      "Environment  PBPORT   = 1",
      "Environment  PBNODE   = 2",
      "Environment  PROBOARD = C:\\PB",
      "Environment  DSZLOG   = DSZ.LOG",
      "Environment  CEXYZLOG = (not set)",
      "Home Directory        = \\UPSIEVE",
      "UPLOAD Directory      = C:\\UPLOAD.2\\",
      "MOVE Directory        = D:\\FILES\\NEW\\",
      "BAD Directory         = C:\\BAD\\",
      "TEMP Directory        = C:\\UPTEST.2\\",
      freeMemory,
      "Packer Extension 00   = .ZIP",
      "Pack Command          = ZIP",
      "Unpack Command        = UNZIP",
      "Pack Parameter        = -q *a c:\\uptest.2\\????????.???",
      "Unpack Parameter      = -O",
      "Add Comment Para      = -Z",
      "Packer Extension 01   = .ARJ",
      "Pack Command          = ARJ",
      "Unpack Command        = ARJ",
      "Pack Parameter        = a *a c:\\uptest.2\\????????.???",
      "Unpack Parameter      = X -Y",
      "Add Comment Para      = ",
      "Scanner 1 Programm    = clamscan",
      "Scanner 1 Parameter   = --no-summary",
      "Scanner 1 Version     = ClamAV 1.4",
      "Scanner 2 Programm    = scan2",
      "Scanner 2 Parameter   = -a",
      "Scanner 2 Version     = Two",
      "maximum age           = 01.01.90 5153",
      "Semaphore             = C:\\PB\\SIV_BUSY.2",
  };
  EXPECT_EQ(log, expected);
}

// The configuration holds a packer and a valid MAXAGE, so there would be lines to write if DEBUG
// were not asked for.
TEST(SettingsDumpTest, NothingWithoutDebug) {
  ConfigSetting setting;
  runState.busyMarkerPath = "C:\\PB\\SIV_BUSY.2";
  ASSERT_TRUE(setting.Load(std::string(kDirs) + "MAXAGE 01.01.90\nPACKER\n.zip\nEND\n"));
  WriteSettingsDump();
  WriteStartupDetailLines();
  EXPECT_TRUE(setting.s.LogTexts().empty());
}

TEST(DirectoryCheckTest, RefusesWithoutReceiveOrTestDirectoryAndDeletesNothing) {
  struct Case {
    const char* config;
    std::vector<std::string> log;
  };
  // MOVEDIR and BADDIR are not named in these cases, and empty ones are accepted, so no lines
  // about them appear. The last case shows that the check logs every missing directory before it
  // leaves.
  const Case cases[] = {
      {"TESTDIR C:\\UPTEST\\\n", {"ULDIR missing in UPSIEVE.CFG, upload refused"}},
      {"ULDIR C:\\UPLOAD\\\nTESTDIR \n", {"TESTDIR missing in UPSIEVE.CFG, upload refused"}},
      {"",
       {"ULDIR missing in UPSIEVE.CFG, upload refused",
        "TESTDIR missing in UPSIEVE.CFG, upload refused"}},
  };
  for (const Case& c : cases) {
    ConfigSetting setting;
    // Both busy markers and an ordinary file in the home directory must survive, since the refusal
    // leaves the run without deleting the marker or emptying a directory.
    setting.s.WriteFile("C:\\UPSIEVE\\SIV_BUSY", "John Doe\n");
    setting.s.WriteFile("C:\\PB\\SIV_BUSY.2", "John Doe\n");
    setting.s.WriteFile("C:\\UPSIEVE\\KEEP.TXT", "kept\n");
    // Loading succeeds even without the directories; refusing is left to the check.
    ASSERT_TRUE(setting.Load(c.config));
    // Answers the HostWaitKey of the refusal.
    setting.s.host.AddKeys("\r");
    EXPECT_FALSE(setting.Call([] { RefuseMissingDirectories(); })) << c.config;
    EXPECT_FALSE(setting.callerGone) << "the key was waited for";
    EXPECT_EQ(setting.s.LogTexts(), c.log);
    EXPECT_EQ(setting.s.host.output, std::string("\n\n") + MSG_INFORM_SYSOP + "!! \n\x07[\x03" +
                                         "RETURN\x07] " + MSG_TO_CONTINUE + "...");
    EXPECT_TRUE(setting.s.Exists("C:\\UPSIEVE\\SIV_BUSY"));
    EXPECT_TRUE(setting.s.Exists("C:\\PB\\SIV_BUSY.2"));
    EXPECT_TRUE(setting.s.Exists("C:\\UPSIEVE\\KEEP.TXT"));
  }
}

TEST(DirectoryCheckTest, GoesOnWithBothDirectoriesAndLogsAnIgnoredMaxAge) {
  ConfigSetting setting;
  // MOVEDIR of kDirs has to exist, or the check would refuse. BADDIR is not set and needs no
  // directory.
  setting.s.MakeDirs("C:\\FILES");
  ASSERT_TRUE(setting.Load(std::string(kDirs) + "MAXAGE 31.12.1979\n"));
  EXPECT_TRUE(setting.Call([] { RefuseMissingDirectories(); }));
  EXPECT_EQ(setting.s.host.output, "");
  // The line comes from the notes kept while loading, which the check writes out before it looks
  // at the directories. The date would pack to -97, so the age stays 0 while its text is kept.
  EXPECT_EQ(setting.s.LogTexts(),
            std::vector<std::string>{"MAXAGE 31.12.1979 ignored: not a date from 1980 to 2107"});
  EXPECT_EQ(checkConfig.maxAge, 0);
  EXPECT_EQ(checkConfig.maxAgeText, "31.12.1979");
}

TEST(StartupRunTest, OverrideLineFollowsTheStartLine) {
  scripted::Scenario s;
  s.WriteFile("C:\\PB\\FILECFG.PRO", FileCfg());
  s.WriteConfig(kDirs);
  s.Run({"/A7"});
  std::vector<std::string> log = s.LogTexts();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], " ");
  EXPECT_EQ(log[1], "UPSIEVE 2.10 started by John Doe on node 1");
  EXPECT_EQ(log[2], "Directory Override    = 7");
}

TEST(StartupRunTest, DumpOfAWholeRunShowsTheEnvironmentAsRead) {
  scripted::Scenario s;
  s.SetEnv("DSZLOG", "dsz.log");
  s.SetEnv("CEXYZLOG", "CEXYZ.LOG");  // without the dot: not read
  s.SetEnv("PBPORT", "2");
  // Lets the run pass the directory check and get as far as the Semaphore line.
  s.MakeDirs("C:\\FILES");
  s.WriteConfig(std::string(kDirs) + "DEBUG\n");
  s.Run();
  std::vector<std::string> log = s.LogTexts();
  // Searches the whole log, because a full run writes other lines around these.
  auto has = [&log](const std::string& text) {
    return std::find(log.begin(), log.end(), text) != log.end();
  };
  EXPECT_TRUE(has("Environment  PBPORT   = 2"));
  EXPECT_TRUE(has("Environment  DSZLOG   = DSZ.LOG"));
  EXPECT_TRUE(has("Environment  CEXYZLOG = (not set)"));
  EXPECT_TRUE(has("Semaphore             = C:\\PB\\SIV_BUSY.1"));
}

TEST(StartupRunTest, NoDetailLinesInAWholeRunWithoutDebug) {
  scripted::Scenario s;
  s.WriteConfig(std::string(kDirs) + "MAXAGE 01.01.90\n");
  s.Run();
  for (const std::string& text : s.LogTexts()) {
    EXPECT_EQ(text.find("DEBUG MODE"), std::string::npos);
    EXPECT_EQ(text.find("Environment"), std::string::npos);
    EXPECT_EQ(text.find("maximum age"), std::string::npos);
    EXPECT_EQ(text.find("Semaphore"), std::string::npos);
  }
}

TEST(StartupRunTest, RefusalComesBeforeTheBusyMarker) {
  scripted::Scenario s;
  s.WriteConfig("TESTDIR C:\\UPTEST\\\n");
  s.host.AddKeys("\r");
  EXPECT_EQ(s.Run(), kEntryExitService);
  std::vector<std::string> log = s.LogTexts();
  // The blank line, the start line and the refusal; TESTDIR is given, so only ULDIR is reported.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "ULDIR missing in UPSIEVE.CFG, upload refused");
  // The run left before the marker was made.
  EXPECT_FALSE(s.Exists("C:\\PB\\SIV_BUSY.1"));
}

}  // namespace
