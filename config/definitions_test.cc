/*
 * Checks the placeholder substitution and the PROTOCOL and PACKER block readers, mostly by loading
 * whole configuration texts and looking at the records appended to protocolTable and packerTable.
 * Placeholders are filled in while a block is read, so the directories, port and caller name must
 * be set before it; that is why many texts start with the directory lines. Each loaded text gets a
 * new ConfigSetting, which starts it with empty tables, node 2 and 19200 baud.
 */
#include "config/definitions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/config_test_setting.h"
#include "core/check_config.h"

namespace {

using config_test::ConfigSetting;

// The directories that the placeholders put in (node 2).
const char* const kDirs = "ULDIR C:\\UPLOAD\\\nTESTDIR C:\\UPTEST\\\n";

// The position is where the inserted value ends, so a search going on from there skips the value:
// "*P" at 2 plus the 4 characters of "COM1" gives 6. An empty value gives the place of the
// placeholder itself, and a missing one leaves the text untouched.
TEST(ReplaceFirstTest, ReplacesTheFirstOccurrenceOnly) {
  struct Case {
    const char* text;
    const char* placeholder;
    const char* value;
    const char* result;
    size_t position;
  };
  const Case cases[] = {
      {"a *P b *P", "*P", "COM1", "a COM1 b *P", 6},
      {"*D", "*D", "C:\\UPLOAD.2", "C:\\UPLOAD.2", 11},
      {"x *U y", "*U", "", "x  y", 2},
      {"no placeholder", "*B", "19200", "no placeholder", std::string::npos},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ReplaceFirst(text, c.placeholder, c.value), c.position) << c.text;
    EXPECT_EQ(text, c.result) << c.text;
  }
}

// The line is upper-cased before substitution, which is why "*p" in the file is found as "*P".
// "*D" puts the receive directory in without its trailing backslash.
TEST(ProtocolBlockTest, TheZmodemExample) {
  ConfigSetting setting;
  ASSERT_TRUE(setting.Load(std::string(kDirs) +
                           "PROTOCOL\nz\nZmodem\ndsz port *p speed *b rz -rr *d\nEND\n"));
  ASSERT_EQ(protocolTable.size(), 1u);
  EXPECT_EQ(protocolTable[0].key, 'Z');
  EXPECT_EQ(protocolTable[0].name, "ZMODEM");
  EXPECT_EQ(protocolTable[0].command, "DSZ PORT 1 SPEED 19200 RZ -RR C:\\UPLOAD.2");
}

// Only the first "*P" is filled in, and an unknown "*N" stays as it is. The caller's name goes in
// after the upper-casing and so keeps its case, with blanks, quotes, redirections and a leading
// dash turned into "_". A block holding nothing but END still adds a record, with key 0 and empty
// texts.
TEST(ProtocolBlockTest, Records) {
  struct Case {
    const char* user;
    const char* block;  // the lines after PROTOCOL
    char key;
    const char* name;
    const char* command;
  };
  const Case cases[] = {
      {"John Doe", "x\nXmodem\nsx -k file.txt\nEND", 'X', "XMODEM", "SX -K FILE.TXT"},
      {"John Doe", "p\nPort\nrz *P *P *N\nEND", 'P', "PORT", "RZ 1 *P *N"},
      {"John Doe", "u\nUser\nrz *u\nEND", 'U', "USER", "RZ John_Doe"},
      {"ONE TWO THREE", "u\nUser\nrz *U\nEND", 'U', "USER", "RZ ONE_TWO_THREE"},
      {"A \"B C", "u\nUser\nrz *U\nEND", 'U', "USER", "RZ A__B_C"},
      {"-rf X", "u\nUser\nrz *U\nEND", 'U', "USER", "RZ _rf_X"},
      {"Sysop", "u\nUser\nrz *U\nEND", 'U', "USER", "RZ Sysop"},
      {"A >C:\\X<Y|Z", "u\nUser\nrz *U\nEND", 'U', "USER", "RZ A__C:\\X_Y_Z"},
      // A comment between name and command starts the cycle again; "END" in
      // the second position closes the record without a command.
      {"John Doe", "z\nZmodem\n; the command\nx\nEND", 'X', "ZMODEM", ""},
      // A fourth line starts the cycle again with the key.
      {"John Doe", "a\nA\ncmd\nb\nEND", 'B', "A", "CMD"},
      {"John Doe", "END", 0, "", ""},
  };
  for (const Case& c : cases) {
    ConfigSetting setting;
    // Has to come before Load, since the name is put into the command while the block is read.
    std::strcpy(setting.s.host.user.name, c.user);
    ASSERT_TRUE(setting.Load(std::string(kDirs) + "PROTOCOL\n" + c.block + "\n")) << c.block;
    ASSERT_EQ(protocolTable.size(), 1u) << c.block;
    EXPECT_EQ(protocolTable[0].key, c.key) << c.block;
    EXPECT_EQ(protocolTable[0].name, c.name) << c.block;
    EXPECT_EQ(protocolTable[0].command, c.command) << c.block;
  }
}

// With no port, and with ULDIR only after the block, both placeholders become empty; their three
// surrounding blanks remain, hence "RZ   ". The later ULDIR still sets the directory but does not
// reach back into the finished command.
TEST(ProtocolBlockTest, PlaceholdersWithoutValuesAndALongCommand) {
  ConfigSetting setting;
  runState.port.reset();
  std::string longTail(190, 'A');
  ASSERT_TRUE(setting.Load("PROTOCOL\nz\nZ\nrz *p *d " + longTail + "\nEND\nULDIR C:\\U\\\n"));
  ASSERT_EQ(protocolTable.size(), 1u);
  EXPECT_EQ(protocolTable[0].command, "RZ   " + longTail) << "kept whole past 179 characters";
  EXPECT_EQ(checkConfig.ulDir, "C:\\U.2\\");
}

// Only END stores the record. DEBUG is taken as a fourth line, the key of a new cycle, so it sets
// no switch, and the end of the file discards the block.
TEST(ProtocolBlockTest, BlockWithoutEndIsNotCounted) {
  ConfigSetting setting;
  ASSERT_TRUE(setting.Load("PROTOCOL\nz\nZmodem\nrz\nDEBUG\n"));
  EXPECT_TRUE(protocolTable.empty());
  EXPECT_FALSE(checkConfig.debug);
}

// While the table has room, PROTOCOL wins over SYSOPAREA, as it is tested first. With 20 records
// its test fails and the same line acts as SYSOPAREA 9; the lines below it are then tested for
// keywords too, so ULAREA 7 acts.
TEST(ProtocolBlockTest, A21stBlockIsReadAsOrdinaryLines) {
  ConfigSetting setting;
  std::string file;
  for (int i = 0; i < 20; ++i) file += "PROTOCOL\nk\nName\nrz\nEND\n";
  file += "SYSOPAREA 9 PROTOCOL\nq\nULAREA 7\nrz\nEND\n";
  ASSERT_TRUE(setting.Load(file));
  EXPECT_EQ(protocolTable.size(), 20u);
  EXPECT_EQ(checkConfig.sysopArea, 9);
  EXPECT_EQ(checkConfig.ulArea, 7);
}

// Only the packing parameters are lower-cased, after substitution, so the inserted directory is
// lower-cased with them. "*P" keeps the trailing backslash of the test directory, which lets
// "*p*f" join into one path. "*a" is not filled in at this stage and stays.
TEST(PackerBlockTest, TheZipExample) {
  ConfigSetting setting;
  ASSERT_TRUE(setting.Load(std::string(kDirs) +
                           "PACKER\n.zip\npkzip.exe\npkunzip.exe\n-ex *a *p*f\n-t\n-z\nEND\n"));
  ASSERT_EQ(packerTable.size(), 1u);
  const PackerDef& p = packerTable[0];
  EXPECT_EQ(p.ext, ".ZIP");
  EXPECT_EQ(p.packProgram, "PKZIP.EXE");
  EXPECT_EQ(p.unpackProgram, "PKUNZIP.EXE");
  EXPECT_EQ(p.packParams, "-ex *a c:\\uptest.2\\????????.???");
  EXPECT_EQ(p.unpackParams, "-T");
  EXPECT_EQ(p.commentParams, "-Z");
}

// A blank line restarts the cycle wherever it stands, but empties commentParams only in the sixth
// place. Fields that a short block never reaches stay empty.
TEST(PackerBlockTest, Records) {
  struct Case {
    const char* block;   // the lines after PACKER
    const char* fields;  // ext|pack|unpack|packParams|unpackParams|commentParams
  };
  const Case cases[] = {
      // An empty sixth line empties commentParams; "END" then closes.
      {".arj\narj\narj\na *A *P*F\nx -y\n\nEND",
       ".ARJ|ARJ|ARJ|a *a c:\\uptest.2\\????????.???|X -Y|"},
      // In a second cycle a blank sixth line empties what the first set.
      {".rar\nrar\nunrar\na\nx\n-z\nseventh\n.RAR\nRAR\nUNRAR\na\nx\n \nEND",
       ".RAR|RAR|UNRAR|a|X|"},
      // A seventh line is dropped.
      {".lzh\nlha\nlha\na *a\nx\n-c\nSEVENTH\nEND", ".LZH|LHA|LHA|a *a|X|-C"},
      {".7z\n7z\nEND", ".7Z|7Z||||"},
      // Fields cut to their widths.
      {".ARCX\nPACKPROGRAM1\nUNPACKPROG12\n-a\n12345678901234567890\n1234567890\nEND",
       ".ARC|PACKPROGRAM|UNPACKPROG1|-a|1234567890123456789|123456789"},
  };
  for (const Case& c : cases) {
    ConfigSetting setting;
    ASSERT_TRUE(setting.Load(std::string(kDirs) + "PACKER\n" + c.block + "\n")) << c.block;
    ASSERT_EQ(packerTable.size(), 1u) << c.block;
    const PackerDef& p = packerTable[0];
    // The six fields are joined so that one comparison covers them all; an empty field shows as
    // two bars side by side or a bar at the end.
    EXPECT_EQ(p.ext + "|" + p.packProgram + "|" + p.unpackProgram + "|" + p.packParams + "|" +
                  p.unpackParams + "|" + p.commentParams,
              c.fields)
        << c.block;
  }
}

// With 20 records PACKER no longer opens a block, so its line acts as USERAREA 4 and DEBUG below
// it sets the switch instead of becoming a field. ".Z19" just fits the four characters of an
// extension.
TEST(PackerBlockTest, A21stBlockIsReadAsOrdinaryLines) {
  ConfigSetting setting;
  std::string file = kDirs;
  for (int i = 0; i < 20; ++i) file += "PACKER\n.Z" + std::to_string(i) + "\nz\nz\n-a\n-x\n\nEND\n";
  file += "USERAREA 4 PACKER\n.ZZZ\nDEBUG\nEND\n";
  ASSERT_TRUE(setting.Load(file));
  ASSERT_EQ(packerTable.size(), 20u);
  EXPECT_EQ(packerTable[19].ext, ".Z19");
  EXPECT_EQ(checkConfig.userArea, 4);
  EXPECT_TRUE(checkConfig.debug);
}

// The seventh line "x" is dropped, and DEBUG begins a second cycle as an extension. Even a
// complete set of fields is lost when END does not follow.
TEST(PackerBlockTest, BlockWithoutEndIsNotCounted) {
  ConfigSetting setting;
  ASSERT_TRUE(setting.Load("PACKER\n.zip\nzip\nunzip\n-a\n-x\n-z\nx\nDEBUG\n"));
  EXPECT_TRUE(packerTable.empty());
  EXPECT_FALSE(checkConfig.debug);
}

}  // namespace
