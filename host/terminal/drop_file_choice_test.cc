// Reading DOOR.SYS and DORINFOn.DEF as BBSes write them, and the choice of
// the reader by the file's name or content.
#include "host/terminal/drop_file_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// DOOR.SYS of 52 lines: a caller on COM1 at 38400 on node 3 with 45 minutes.
std::vector<std::string> DoorSys() {
  std::vector<std::string> lines = {
      "COM1:",    "38400", "8",          "3",           "38400",    "Y",        "N",
      "Y",        "Y",     "Joe Caller", "Springfield", "555-1234", "555-9876", "SECRET",
      "20",       "12",    "12/21/26",   "2700",        "45",       "GR",       "24",
      "N",        "1,2,3", "",           "12/31/99",    "7",        "Y",        "0",
      "0",        "0",     "9999",       "12/22/26",    "C:\\PB",   "C:\\PB",   "Sysop Name",
      "Joe",      "00:05", "Y",          "N",           "Y",        "14",       "0",
      "12/21/26", "10:42", "10:47",      "32768",       "0",        "0",        "0",
      "Comment",  "0",     "20"};
  return lines;
}

// DORINFO1.DEF of 13 lines: a caller on COM2 at 19200 with 30 minutes.
std::vector<std::string> DorInfo() {
  // The port is at index 3, the speed at 4, the first and last name at 6 and 7, the emulation at 9
  // and the minutes at 11. No line gives the node; the tests expect it from the file name.
  return {"My BBS", "SYSOP", "NAME",   "COM2",        "19200 BAUD,N,8,1",
          "0",      "JOE",   "CALLER", "SPRINGFIELD", "1",
          "20",     "30",    "-1"};
}

// Gives each test a fresh directory of its own, so files named DOOR.SYS in different tests cannot
// meet.
class DropFileChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters in
    // place.
    char pattern[] = "/tmp/drop_file_choice_test.XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Puts `end` after each line, the last one too, so a Ctrl-Z in `after` stands alone on a line of
  // its own.
  std::string Write(const std::string& name, const std::vector<std::string>& lines,
                    const std::string& end = "\r\n", const std::string& after = "") {
    std::string path = (dir_ / name).string();
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) out << line << end;
    out << after;
    return path;
  }
  fs::path dir_;
};

// One file as some BBS writes it, and the values that must come out of it. Variants() fills it by
// position, so a field added or moved here shifts every row there.
struct Variant {
  const char* what;
  const char* name;
  std::vector<std::string> lines;
  const char* end;
  const char* after;
  // What the caller comes out as.
  int commType, comPort, node, minutes, emulation;
  long baud;
  const char* caller;
};

std::vector<Variant> Variants() {
  // COM0 makes the caller local: comm type 0, and a speed of 0 although the file still says 38400.
  // NG turns the emulation off. The blanks go on empty lines too, which must still count as empty.
  std::vector<std::string> local = DoorSys();
  local[0] = "COM0:";
  local[19] = "NG";
  for (auto& line : local) line += "  ";
  std::vector<std::string> shortDoor = DoorSys();
  shortDoor.resize(31);
  std::vector<std::string> lower = DoorSys();
  lower[0] = "com2";
  lower[19] = "gr";
  std::vector<std::string> twelve = DorInfo();
  // Without the closing "-1" and with a blank last name, the caller must come out as "JOE" with no
  // blank behind it.
  twelve.pop_back();
  twelve[7] = "";
  for (auto& line : twelve) line += " ";
  std::vector<std::string> localInfo = DorInfo();
  localInfo[3] = "COM0";
  localInfo[4] = "0 BAUD,N,8,1";
  localInfo[9] = "0";
  return {
      {"DOOR.SYS, CR LF", "DOOR.SYS", DoorSys(), "\r\n", "", 1, 1, 3, 45, 1, 38400, "Joe Caller"},
      {"DOOR.SYS local, LF, trailing blanks", "DOOR.SYS", local, "\n", "", 0, 0, 3, 45, 0, 0,
       "Joe Caller"},
      {"DOOR.SYS of 31 lines closed by Ctrl-Z", "DOOR.SYS", shortDoor, "\r\n", "\x1A", 1, 1, 3, 45,
       1, 38400, "Joe Caller"},
      {"door.sys in lower case, COM2 without a colon", "door.sys", lower, "\n", "", 1, 2, 3, 45, 1,
       38400, "Joe Caller"},
      {"DOOR.SYS content under another name", "CALLER.DAT", DoorSys(), "\r\n", "", 1, 1, 3, 45, 1,
       38400, "Joe Caller"},
      {"DORINFO1.DEF, CR LF", "DORINFO1.DEF", DorInfo(), "\r\n", "", 1, 2, 1, 30, 1, 19200,
       "JOE CALLER"},
      {"DORINFO4.DEF: the node from the name", "DORINFO4.DEF", DorInfo(), "\n", "", 1, 2, 4, 30, 1,
       19200, "JOE CALLER"},
      {"DORINFO of 12 lines, LF, no last name, blanks", "dorinfo2.def", twelve, "\n", "\x1A", 1, 2,
       2, 30, 1, 19200, "JOE"},
      {"DORINFO local", "DORINFO1.DEF", localInfo, "\r\n", "", 0, 0, 1, 30, 0, 0, "JOE CALLER"},
      {"DORINFO content under another name", "CALLER.DEF", DorInfo(), "\r\n", "", 1, 2, 1, 30, 1,
       19200, "JOE CALLER"},
  };
}

TEST_F(DropFileChoiceTest, ReadsTheVariantsBbsesWrite) {
  for (const Variant& v : Variants()) {
    SCOPED_TRACE(v.what);
    std::string path = Write(v.name, v.lines, v.end, v.after);
    // Declared inside the loop, so a field the reader leaves alone shows its default and not the
    // value of the variant before.
    DropFile drop;
    std::string error;
    // ASSERT ends the whole test here, as the checks below mean nothing for a drop that was not
    // filled.
    ASSERT_TRUE(ReadAnyDropFile(path, drop, error)) << error;
    EXPECT_EQ(drop.commType, v.commType);
    EXPECT_EQ(drop.comPort, v.comPort);
    EXPECT_EQ(drop.handle, 0) << "a COM port is no descriptor";
    EXPECT_EQ(drop.baudRate, v.baud);
    EXPECT_EQ(drop.node, v.node);
    EXPECT_EQ(drop.minutesLeft, v.minutes);
    EXPECT_EQ(drop.emulation, v.emulation);
    EXPECT_EQ(drop.realName, v.caller);
    EXPECT_EQ(drop.alias, v.caller);
    fs::remove(path);
  }
}

TEST_F(DropFileChoiceTest, Door32SysIsStillReadByItsOwnReader) {
  // The lower-case name also shows that case does not matter. Handle 5 must arrive as it is,
  // whereas the COM port formats leave the handle at 0.
  std::string path = Write(
      "door32.sys", {"2", "5", "38400", "My BBS", "7", "Joe Caller", "Joe", "20", "60", "1", "4"});
  DropFile drop;
  std::string error;
  ASSERT_TRUE(ReadAnyDropFile(path, drop, error)) << error;
  EXPECT_EQ(drop.commType, 2);
  EXPECT_EQ(drop.handle, 5);
  EXPECT_EQ(drop.alias, "Joe");
  EXPECT_EQ(drop.node, 4);
}

TEST_F(DropFileChoiceTest, MalformedFileGetsOneLineNamingTheFileAndLine) {
  auto door = [](size_t index, const std::string& value) {
    auto lines = DoorSys();
    lines[index] = value;
    return lines;
  };
  auto info = [](size_t index, const std::string& value) {
    auto lines = DorInfo();
    lines[index] = value;
    return lines;
  };
  // Cut to 15 and 10 lines, the files must be refused for the first line they lack, 16 and 11.
  std::vector<std::string> shortDoor = DoorSys();
  shortDoor.resize(15);
  std::vector<std::string> shortInfo = DorInfo();
  shortInfo.resize(10);
  // The long names sit just past the limit of 35: 36 letters in DOOR.SYS, and in DORINFO "JOE", a
  // blank and 32 letters, which also make 36. 99999999999 is all digits but does not fit 32 bits.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    const char* line;
  } cases[] = {
      {"DOOR.SYS", shortDoor, "line 16: missing"},
      {"DOOR.SYS", door(0, "LPT1:"), "line 1:"},
      {"DOOR.SYS", door(1, "fast"), "line 2:"},
      {"DOOR.SYS", door(3, "0"), "line 4:"},
      {"DOOR.SYS", door(3, "99999999999"), "line 4:"},
      {"DOOR.SYS", door(9, ""), "line 10:"},
      {"DOOR.SYS", door(9, "Joe\x1B[2JCaller"), "line 10:"},
      {"DOOR.SYS", door(9, std::string(36, 'J')), "line 10:"},
      {"DOOR.SYS", door(18, "many"), "line 19:"},
      {"DOOR.SYS", door(19, "XX"), "line 20:"},
      {"DORINFO1.DEF", shortInfo, "line 11: missing"},
      {"DORINFO1.DEF", info(3, "2400"), "line 4:"},
      {"DORINFO1.DEF", info(4, "BAUD"), "line 5:"},
      {"DORINFO1.DEF", info(6, ""), "line 7:"},
      {"DORINFO1.DEF", info(6, "JOE\x07"), "line 7:"},
      {"DORINFO1.DEF", info(7, std::string(32, 'C')), "line 8:"},
      {"DORINFO1.DEF", info(9, "ANSI"), "line 10:"},
      {"DORINFO1.DEF", info(11, ""), "line 12:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string path = Write(c.name, c.lines);
    DropFile drop;
    std::string error;
    EXPECT_FALSE(ReadAnyDropFile(path, drop, error));
    EXPECT_THAT(error, HasSubstr("drop file " + path + " " + c.line));
    EXPECT_THAT(error, Not(HasSubstr("\n")));
    EXPECT_THAT(error, Not(HasSubstr("SECRET"))) << "the password line is never shown";
    fs::remove(path);
  }
}

TEST_F(DropFileChoiceTest, MissingFileIsNamed) {
  DropFile drop;
  std::string error;
  // Nothing is written to the directory, so opening fails before any line is looked at.
  std::string path = (dir_ / "DOOR.SYS").string();
  EXPECT_FALSE(ReadAnyDropFile(path, drop, error));
  EXPECT_EQ(error, "cannot read drop file " + path);
}

}  // namespace
