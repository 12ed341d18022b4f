// Reading bbshost's settings and the DOOR32.SYS drop file.
#include "host/terminal/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/terminal/drop_file.h"

namespace fs = std::filesystem;

namespace {

// Runs LoadSettings and ReadDropFile on small files written to a temporary directory, and on the
// sample settings in the source tree. SetUp makes a new directory for each test and TearDown
// removes it, so tests do not see each other's files. Two aliases of one fixture give gtest
// separate suites. Good input is checked field by field after an ASSERT_TRUE, as the fields mean
// nothing once a load has failed; bad input must be refused with a reason.
class FileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array, not a
    // pointer to a literal.
    char pattern[] = "/tmp/settings_test.XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    // Binary mode keeps CR LF pairs and NUL bytes as given. The unnamed stream closes at the end
    // of the statement, so the file is complete before its path is returned; an older file of that
    // name is replaced.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path dir_;
};

using SettingsTest = FileFixture;
using DropFileTest = FileFixture;

// The values differ from the defaults in Settings, so a key that was skipped would fail its check
// here.
TEST_F(SettingsTest, ReadsEveryKey) {
  std::string path = Write("bbs.toml", R"(
[drives]
C = "/srv/bbs/c"
d = "/srv/bbs/d"
[host]
home = 'C:\UPSIEVE'
system = 'C:\PB'
sysop = "Sysop Name"
users = "/srv/bbs/users.sqlite"
pause_factor = 0
[messages]
1 = 'C:\PB\MSG\SYSOP'
[programs]
PKZIP = "zip"
arj = "arj -y"
PURG_SIV = { command = "purg_siv", dos = true }
[terminal]
charset = "utf8"
colors = [1, 2, 3, 4, 5, 6, 0x1F]
telnet = "off"
[limits]
program_seconds = 600
idle_seconds = 0
transfer_idle_seconds = 30
program_memory_mb = 512
unpacked_bytes = 1000
unpacked_files = 20
unpacked_depth = 3
[nodes]
first = 3
last = 9
[login]
new_users = true
new_user_level = 5
new_user_minutes = 30
seconds = 45
)");
  Settings s;
  std::string error;
  ASSERT_TRUE(LoadSettings(path, s, error)) << error;
  ASSERT_EQ(s.drives.size(), 2u);
  EXPECT_EQ(s.drives[0], (std::pair<char, std::string>{'C', "/srv/bbs/c"}));
  EXPECT_EQ(s.drives[1].first, 'D');
  EXPECT_EQ(s.home, "C:\\UPSIEVE");
  EXPECT_EQ(s.system, "C:\\PB");
  // The file gives no text directory, so this is the default built from system: C:\PB with \TEXT
  // added.
  EXPECT_EQ(s.text, "C:\\PB\\TEXT");
  EXPECT_EQ(s.sysop, "Sysop Name");
  EXPECT_EQ(s.users, "/srv/bbs/users.sqlite");
  EXPECT_EQ(s.pauseFactor, 0.0);
  EXPECT_EQ(s.messages.at(1), "C:\\PB\\MSG\\SYSOP");
  EXPECT_EQ(s.programs.at("PKZIP").command, "zip");
  // Written as arj in the file; program names are stored in upper case, so a lookup has to use
  // ARJ.
  EXPECT_EQ(s.programs.at("ARJ").command, "arj -y");
  EXPECT_TRUE(s.programs.at("PURG_SIV").dos);
  EXPECT_FALSE(s.programs.at("PKZIP").dos);
  EXPECT_TRUE(s.utf8);
  EXPECT_EQ(s.textColors[1], 1);
  EXPECT_EQ(s.textColors[7], 0x1F);
  EXPECT_EQ(s.programSeconds, 600);
  EXPECT_TRUE(s.login.newUsers);
  EXPECT_EQ(s.login.newUserLevel, 5);
  EXPECT_EQ(s.login.newUserMinutes, 30);
  EXPECT_EQ(s.login.seconds, 45);
  EXPECT_EQ(s.idleSeconds, 0);
  EXPECT_EQ(s.transferIdleSeconds, 30);
  EXPECT_EQ(s.telnet, Settings::Telnet::kOff);
  EXPECT_EQ(s.firstNode, 3);
  EXPECT_EQ(s.lastNode, 9);
  EXPECT_EQ(s.limits.memoryBytes, uint64_t{512} << 20);
  EXPECT_EQ(s.limits.unpackedBytes, 1000u);
  // No key here sets the file size limit; it follows from unpacked_bytes: 1000 plus an eighth,
  // 125.
  EXPECT_EQ(s.limits.fileBytes, 1125u);
  EXPECT_EQ(s.limits.unpackedEntries, 20u);
  EXPECT_EQ(s.limits.unpackedDepth, 3);
}

TEST_F(SettingsTest, CallLimitsAndNodesHaveDefaults) {
  Settings s;
  std::string error;
  ASSERT_TRUE(LoadSettings(Write("bbs.toml",
                                 "[drives]\nC = \"/x\"\n[host]\nhome = 'C:\\U'\n"
                                 "system = 'C:\\PB'\n[nodes]\nfirst = 4\n"),
                           s, error))
      << error;
  EXPECT_EQ(s.idleSeconds, 300);
  EXPECT_EQ(s.transferIdleSeconds, 120);
  EXPECT_EQ(s.telnet, Settings::Telnet::kAuto);
  EXPECT_EQ(s.firstNode, 4);
  // With its plain default of 1, the range would run from 4 to 1 and hold no node.
  EXPECT_EQ(s.lastNode, 4);  // one node when only the first is given
}

TEST_F(SettingsTest, OutsideProgramsAreLimitedWhenNothingIsSaid) {
  Settings s;
  std::string error;
  ASSERT_TRUE(LoadSettings(Write("plain.toml",
                                 "[drives]\nC = \"/x\"\n[host]\nhome = 'C:\\U'\n"
                                 "system = 'C:\\PB'\n"),
                           s, error))
      << error;
  EXPECT_EQ(s.programSeconds, 300);
  EXPECT_EQ(s.limits.unpackedBytes, uint64_t{1} << 30);
  EXPECT_EQ(s.limits.unpackedEntries, 10000u);
  EXPECT_GT(s.limits.memoryBytes, 0u);
  // The file limit has to stay above the unpack limit, or a single file could hit it before the
  // unpack limit is reached.
  EXPECT_GT(s.limits.fileBytes, s.limits.unpackedBytes);
}

TEST_F(SettingsTest, TheShippedSampleLoads) {
  Settings s;
  std::string error;
  ASSERT_TRUE(LoadSettings(UPSIEVE_TEST_SOURCE_DIR "/contrib/bbshost.toml", s, error)) << error;
  EXPECT_EQ(s.home, "C:\\UPSIEVE");
  EXPECT_TRUE(s.programs.at("PURG_SIV").dos);
  EXPECT_EQ(s.programs.at("UNZIP-TO").command, "/usr/local/share/upsieve/adapters/unzip-to");
  EXPECT_EQ(s.messages.size(), 2u);
  EXPECT_FALSE(s.login.newUsers) << "no sign-up unless the sysop asks for it";
}

TEST_F(SettingsTest, RefusesBadSettingsWithAReason) {
  const char* base = "[drives]\nC = \"/x\"\n[host]\nhome = 'C:\\U'\nsystem = 'C:\\PB'\n";
  // Each reason names the file, and the line of the value at fault.
  struct Case {
    const char* text;
    // An empty reason is found in any message, so those cases check only the place.
    const char* reason;
    // The closing colon and space pin the whole line number; a fault of the file as a whole, such
    // as a missing table, has no number.
    const char* where;
  } cases[] = {
      {"[host]\nhome = 'C:\\U'\nsystem = 'C:\\PB'\n", "[drives]", "bad.toml: "},
      {"[drives]\nCC = \"/x\"\n", "drive letter", "bad.toml:2: "},
      {"[drives]\nC = \"/x\"\n[host]\nhome = 'C:\\U'\n", "home and system", "bad.toml: "},
      {"[drives]\nC = \"/x\"\n[host]\nhome = 1\nsystem = 'C:\\PB'\n", "home must be a text",
       "bad.toml:4: "},
      {"[messages]\nx = 'C:\\M'\n", "area number", "bad.toml:7: "},
      {"[programs]\nZIP = { dos = true }\n", "names no command", "bad.toml:7: "},
      {"[terminal]\ncharset = \"latin1\"\n", "charset", "bad.toml:7: "},
      {"[terminal]\ncolors = [1, 2]\n", "seven", "bad.toml:7: "},
      {"[limits]\nprogram_seconds = -1\n", "program_seconds", "bad.toml:7: "},
      {"[limits]\nprogram_seconds = 4294967296\n", "program_seconds", "bad.toml:7: "},
      {"[login]\nnew_users = \"yes\"\n", "new_users", "bad.toml:7: "},
      {"[login]\nnew_user_minutes = -5\n", "new_user_minutes", "bad.toml:7: "},
      {"[login]\nseconds = 0\n", "seconds", "bad.toml:7: "},
      {"[limits]\nidle_seconds = -5\n", "idle_seconds", "bad.toml:7: "},
      {"[limits]\ntransfer_idle_seconds = \"2\"\n", "transfer_idle_seconds", "bad.toml:7: "},
      {"[terminal]\ntelnet = \"yes\"\n", "telnet", "bad.toml:7: "},
      {"[nodes]\nfirst = 0\n", "first", "bad.toml:7: "},
      {"[nodes]\nfirst = 5\nlast = 2\n", "last", "bad.toml:8: "},
      {"[limits]\nunpacked_files = -5\n", "unpacked_files", "bad.toml:7: "},
      {"[limits]\nunpacked_bytes = 1.5\n", "unpacked_bytes", "bad.toml:7: "},
      {"pause_factor = nan\n", "pause_factor", "bad.toml:6: "},
      {"pause_factor = inf\n", "pause_factor", "bad.toml:6: "},
      {"sysop = \"\x01\xff\xfe\"\n", "", "bad.toml:6: "},
      {"[host\n", "", "bad.toml:6: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    if (text.rfind("[drives]", 0) != 0 && text.rfind("[host]", 0) != 0) text = base + text;
    Settings s;
    std::string error;
    // Among the cases, 4294967296 seconds is 2 to the 32nd: cut to 32 bits it would become 0,
    // which means no time limit.
    EXPECT_FALSE(LoadSettings(Write("bad.toml", text), s, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  Settings s;
  std::string error;
  EXPECT_FALSE(LoadSettings((dir_ / "missing.toml").string(), s, error));
  EXPECT_NE(error.find("missing.toml: "), std::string::npos) << error;
}

// Eleven lines in a fixed order, ended by CR LF. The exact text comparisons also prove that the CR
// is not kept in the names.
TEST_F(DropFileTest, ReadsDoor32Sys) {
  std::string path = Write("DOOR32.SYS",
                           "2\r\n5\r\n38400\r\nOur BBS 1.0\r\n12\r\nJoe Caller\r\nJoey\r\n"
                           "100\r\n60\r\n1\r\n3\r\n");
  DropFile drop;
  std::string error;
  ASSERT_TRUE(ReadDropFile(path, drop, error)) << error;
  EXPECT_EQ(drop.commType, 2);
  EXPECT_EQ(drop.handle, 5);
  EXPECT_EQ(drop.baudRate, 38400);
  EXPECT_EQ(drop.bbsName, "Our BBS 1.0");
  EXPECT_EQ(drop.userRecord, 12);
  EXPECT_EQ(drop.realName, "Joe Caller");
  EXPECT_EQ(drop.alias, "Joey");
  EXPECT_EQ(drop.securityLevel, 100);
  EXPECT_EQ(drop.minutesLeft, 60);
  EXPECT_EQ(drop.emulation, 1);
  EXPECT_EQ(drop.node, 3);
}

TEST_F(DropFileTest, RefusesBrokenFiles) {
  const char* cases[] = {
      "2\n5\n38400\n",                                     // too short
      "2\nfive\n38400\nBBS\n1\nJoe\nJoe\n10\n60\n1\n1\n",  // handle not a number
      "7\n5\n38400\nBBS\n1\nJoe\nJoe\n10\n60\n1\n1\n",     // comm type
      "2\n5\n38400\nBBS\n1\nJoe\nJoe\n10\n60\n1\n0\n",     // node 0
      "2\n5\n38400\nBBS\n1\n\nJoe\n10\n60\n1\n1\n",        // no name
      "2\n5\n38400\nBBS\n1\nA name far longer than thirty-five characters\nJ\n10\n60\n1\n1\n",
      "",                                                                 // empty
      "2\n5\n38400\nBBS\n1\nJoe\nJoe\n10\n60\n1\n",                       // cut off before the node
      "2\n5\n99999999999\nBBS\n1\nJoe\nJoe\n10\n60\n1\n1\n",              // speed beyond 32 bits
      "2\n5\n38400\nBBS\n1\nJoe\nJoe\n10\n99999999999999999999\n1\n1\n",  // overflow
      "2\n5\n38400\nBBS\n1\nJoe\x1b[2J\nJoe\n10\n60\n1\n1\n",  // control bytes in the name
      "2\n5\n38400\nBBS\n1\nJoe\nJo\x7f\n10\n60\n1\n1\n",      // and in the alias
      "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\n\n\n\n\n\n\n\n\n",       // binary garbage
  };
  // These texts are C strings and end at their first NUL; input with NUL bytes inside needs the
  // second loop, which gives its lengths.
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    DropFile drop;
    std::string error;
    EXPECT_FALSE(ReadDropFile(Write("D.SYS", text), drop, error));
    EXPECT_FALSE(error.empty());
  }
  // NUL bytes end neither a number nor a name.
  for (std::string text : {std::string("2\n5\n38400\nBBS\n1\nJoe\nJoe\n10\n60\n1\n1\0x\n", 36),
                           std::string("2\n5\n38400\nBBS\n1\nJoe\0Roe\nJoe\n10\n60\n1\n1\n", 38)}) {
    // The lengths 36 and 38 count every byte, so what follows the NUL is written too. A reader
    // that stopped at the NUL would take node 1 from the first text and the name Joe from the
    // second, and accept both.
    DropFile drop;
    std::string error;
    EXPECT_FALSE(ReadDropFile(Write("D.SYS", text), drop, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
