// The outcomes of the check pipeline once more with the real programs a sysop
// would configure: Info-ZIP unzip through its adapter, zip, arj, clamscan with
// a signature file of our own, and PURG_SIV, all run through the terminal
// host's program runner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "check/pipeline_fixture.h"
#include "core/catalogue.h"
#include "host/scripted/real_programs.h"
#include "host/scripted/source_tree.h"

namespace checktest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

using scripted::kPurgSiv;
using scripted::kSource;
// The text the test signature of contrib/clamav/UPSIEVE.NDB matches.
const char kInfected[] = "UPSIEVE-TEST-SIGNATURE-7F3A9C";

// Fixture that lets the pipeline's DOS command names start real host programs. The constructor
// sets up the packer table, the scanner and the program map, and SetUp skips the test when a tool
// is missing. Make and Shell build an archive in C:\MAKE, ReceiveMade hands it over to
// C:\UPLOAD.1, and the test then calls CheckUploadedFile on it and looks at the files, list,
// screen and log left behind.
class RealToolsTest : public PipelineTest {
 protected:
  RealToolsTest() {
    // In the pack parameters *a marks where the path of the archive goes. The ZIP row has to stay
    // first, because FailedRepack changes packerTable[0]. The RAR row names PKZIP, which runs zip
    // here, as its packer.
    packerTable = {
        {".ZIP", "PKZIP.EXE", "UNZIP-TO", "-j -q *a c:\\uptest.1\\????????.???", "-O", "-Z"},
        {".ARJ", "ARJ.EXE", "ARJ-TO", "a -e -y *a c:\\uptest.1\\????????.???", "X", "-Z"},
        {".7Z", "7Z.EXE", "7Z-TO", "a -bd *a c:\\uptest.1\\????????.???", "X", ""},
        {".RAR", "PKZIP.EXE", "RAR-TO", "-j -q *a c:\\uptest.1\\????????.???", "X", ""},
        {".TAR", "TAR-PACK", "TAR-TO", "*a c:\\uptest.1\\????????.???", "X", ""},
        {".TGZ", "TAR-PACK", "TAR-TO", "-z *a c:\\uptest.1\\????????.???", "X", ""},
        {".TBZ", "TAR-PACK", "TAR-TO", "-j *a c:\\uptest.1\\????????.???", "X", ""},
    };
    checkConfig.scanner1 = "CLAMSCAN";
    checkConfig.scan1Para = "-r --no-summary -d C:\\UPSIEVE\\UPSIEVE.NDB";
    fs::copy_file(kSource + "/contrib/clamav/UPSIEVE.NDB", HostPath("C:\\UPSIEVE\\UPSIEVE.NDB"));
    // VirusInPassTwo gives this file to pass one, which then finds nothing in the infected
    // program, so that the finding has to come from pass two.
    s.WriteFile("C:\\UPSIEVE\\OTHER.NDB", "OtherTestSignature:0:*:5a5a5a5a5a5a5a5a5a5a5a5a\n");
    s.MakeDirs("C:\\MAKE");
    // The keys are the command names without their extension: PKZIP.EXE of the packer table runs
    // zip, ARJ.EXE runs arj. A program added to the table or to the scanner settings needs an
    // entry here too.
    s.host.onRun =
        scripted::RealPrograms(s.host, {{"UNZIP-TO", {kSource + "/contrib/adapters/unzip-to"}},
                                        {"ARJ-TO", {kSource + "/contrib/adapters/arj-to"}},
                                        {"RAR-TO", {kSource + "/contrib/adapters/rar-to"}},
                                        {"TAR-TO", {kSource + "/contrib/adapters/tar-to"}},
                                        {"TAR-PACK", {kSource + "/contrib/adapters/tar-pack"}},
                                        {"7Z-TO", {kSource + "/contrib/adapters/7z-to"}},
                                        {"PKZIP", {"zip"}},
                                        {"ARJ", {"arj"}},
                                        {"CLAMSCAN", {"clamscan"}},
                                        {"PURG_SIV", {kPurgSiv, true}}});
  }

  void SetUp() override {
    // Tools that single tests need besides these, such as 7z, unar or bzip2, are asked for in
    // those tests, so a machine without them still runs the others.
    for (const char* tool : {"zip", "unzip", "arj", "clamscan"}) {
      if (!scripted::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    if (access(kPurgSiv.c_str(), X_OK) != 0) GTEST_SKIP() << "PURG_SIV is not built";
  }

  // Runs a shell command in the host directory of C:\MAKE (test fixtures only).
  void Shell(const std::string& command) {
    // The && keeps the command from running in some other directory when the cd fails; the status
    // is then not 0 and the check below reports it. That check returns from this helper only, and
    // the calling test goes on.
    std::string line = "cd '" + HostPath("C:\\MAKE") + "' && " + command + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << command;
  }
  void Make(const std::string& name, const std::string& content) {
    s.WriteFile("C:\\MAKE\\" + name, content);
  }
  // Moves an archive made in C:\MAKE into the receive directory.
  void ReceiveMade(const std::string& made, const std::string& name) {
    // The rename throws when the archive was never made, which ends the test here. As the archive
    // is moved and not copied, the next zip or arj run starts a new one instead of adding to the
    // old.
    fs::rename(HostPath("C:\\MAKE") + "/" + made, HostPath("C:\\UPLOAD.1") + "/" + name);
  }
  // The member names of a ZIP archive, one per line.
  std::string ZipListing(const std::string& dosPath) {
    std::string out = HostPath("C:\\MAKE") + "/listing.txt";
    std::string line = "unzip -Z1 '" + HostPath(dosPath) + "' > '" + out + "' 2>/dev/null";
    // This text holds no member name, so a check that a name is absent passes on it. Pair such a
    // check with one for a name that must be there.
    if (std::system(line.c_str()) != 0) return "not a zip archive";
    return s.ReadFile("C:\\MAKE\\listing.txt");
  }
  std::string ZipComment(const std::string& dosPath) {
    std::string out = HostPath("C:\\MAKE") + "/comment.txt";
    std::string line = "unzip -z '" + HostPath(dosPath) + "' > '" + out + "' 2>/dev/null";
    std::system(line.c_str());
    return s.ReadFile("C:\\MAKE\\comment.txt");
  }

  // A ZIP upload with a program, a description and an unwanted file.
  void ReceiveZip(const std::string& programContent = "MZ harmless program") {
    Make("PROG.EXE", programContent);
    Make("FILE_ID.DIZ", "Real tools test\r\n second line\r\n");
    Make("ADVERT.TXT", "buy now");
    Shell("zip -q MADE.ZIP PROG.EXE FILE_ID.DIZ ADVERT.TXT");
    ReceiveMade("MADE.ZIP", "TEST.ZIP");
  }

  // A ZIP upload whose one program dates from 1990.
  void ReceiveTooOldZip() {
    Make("OLD.EXE", "MZ old program");
    // zip stores the modification time of the file, so touch has to come before it for the program
    // to arrive with its 1990 date.
    Shell("touch -d '1990-06-01 12:00' OLD.EXE && zip -q MADE.ZIP OLD.EXE");
    ReceiveMade("MADE.ZIP", "TEST.ZIP");
  }

  bool TestDirEmptyOrGone() {
    std::error_code error;
    // Whether the directory was removed or only emptied makes no difference to the tests. is_empty
    // throws on a missing path and so is asked only when the directory exists.
    return !fs::exists(HostPath("C:\\UPTEST.1"), error) || fs::is_empty(HostPath("C:\\UPTEST.1"));
  }
};

TEST_F(RealToolsTest, AcceptedZipIsRepackedWithBannerAndListed) {
  ReceiveZip();
  // The size given here goes with the credit checked at the end: 2048 / 1024 = 2 KB.
  CheckUploadedFile("TEST.ZIP", 2048);
  ASSERT_EQ(rejectReason, RejectNone);
  // The name is padded to 13 columns, here 8 letters and 5 spaces. The second line of the
  // description follows on a line of its own behind a plus sign.
  EXPECT_EQ(s.ReadFile("C:\\FILES\\NEW\\FILES.BBS"),
            "TEST.ZIP     [00] Real tools test\r\n + second line\r\n");
  std::string listing = ZipListing("C:\\FILES\\NEW\\TEST.ZIP");
  EXPECT_THAT(listing, HasSubstr("PROG.EXE"));
  EXPECT_THAT(listing, HasSubstr("FILE_ID.DIZ"));
  EXPECT_THAT(listing, Not(HasSubstr("ADVERT.TXT")));
  EXPECT_THAT(ZipComment("C:\\FILES\\NEW\\TEST.ZIP"), HasSubstr("Our BBS"));
  EXPECT_EQ(s.host.user.uploads, 1);
  EXPECT_EQ(s.host.user.uploadKb, 2);
}

TEST_F(RealToolsTest, AcceptedArjIsRepackedIntoZip) {
  Make("PROG.EXE", "MZ harmless program");
  Make("FILE_ID.DIZ", "An ARJ upload\r\n");
  Shell("arj a -y MADE.ARJ PROG.EXE FILE_ID.DIZ");
  ReceiveMade("MADE.ARJ", "TEST.ARJ");
  CheckUploadedFile("TEST.ARJ", 3000);
  ASSERT_EQ(rejectReason, RejectNone);
  // Received as ARJ, the upload is listed under the name of the ZIP made from it.
  EXPECT_EQ(s.ReadFile("C:\\FILES\\NEW\\FILES.BBS"), "TEST.ZIP     [00] An ARJ upload\r\n");
  EXPECT_THAT(ZipListing("C:\\FILES\\NEW\\TEST.ZIP"), HasSubstr("PROG.EXE"));
}

// RAR and the tars are tested and unpacked by their adapters and filed as ZIP
// like the others; no free program makes RAR, so a script of the tests does.
TEST_F(RealToolsTest, RarAndTarUploadsAreRepackedIntoZip) {
  const std::string rar = "/usr/bin/python3 '" + kSource + "/tests/adapters/rar_archive.py' ";
  const struct {
    const char* made;
    std::string command;
  } cases[] = {
      {"MADE.RAR", rar + "MADE.RAR PROG.EXE FILE_ID.DIZ"},
      {"MADE.TAR", "tar -cf MADE.TAR PROG.EXE FILE_ID.DIZ"},
      {"MADE.TGZ", "tar -czf MADE.TGZ PROG.EXE FILE_ID.DIZ"},
      {"MADE.TBZ", "tar -cjf MADE.TBZ PROG.EXE FILE_ID.DIZ"},
  };
  // One missing tool skips the whole test, the cases that could do without it included.
  for (const char* tool : {"unar", "lsar", "tar", "bzip2"}) {
    if (!scripted::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made);
    // Skips the four letters of MADE and keeps the extension: MADE.TGZ is received as TEST.TGZ. An
    // archive name added to the cases needs a first part of four letters as well.
    std::string received = std::string("TEST") + (c.made + 4);
    rejectReason = RejectNone;
    // Each case ends as TEST.ZIP, so the list and the archive of the case before have to go; the
    // whole of FILES.BBS is compared below, and an old entry would make that fail.
    fs::remove(HostPath("C:\\FILES\\NEW\\FILES.BBS"));
    fs::remove(HostPath("C:\\FILES\\NEW\\TEST.ZIP"));
    runState.filedNames.clear();  // each case as a run of its own
    Make("PROG.EXE", "MZ harmless program");
    // The description names the archive it came in, so one left over from an earlier case cannot
    // pass for this one.
    Make("FILE_ID.DIZ", std::string("From ") + c.made + "\r\n");
    Shell(c.command);
    ReceiveMade(c.made, received);
    CheckUploadedFile(received, 3000);
    ASSERT_EQ(rejectReason, RejectNone);
    EXPECT_EQ(s.ReadFile("C:\\FILES\\NEW\\FILES.BBS"),
              std::string("TEST.ZIP     [00] From ") + c.made + "\r\n");
    EXPECT_THAT(ZipListing("C:\\FILES\\NEW\\TEST.ZIP"), HasSubstr("PROG.EXE"));
  }
}

// A link in the archive makes the adapter refuse it: rejected as unpackable.
TEST_F(RealToolsTest, TarWithALinkGoesToTheBadDirectory) {
  Make("PROG.EXE", "MZ harmless program");
  // tar stores the link itself, not the file it points to, so the adapter gets to see a link named
  // FILE_ID.DIZ.
  Shell("ln -s /etc/passwd FILE_ID.DIZ && tar -czf MADE.TGZ PROG.EXE FILE_ID.DIZ");
  ReceiveMade("MADE.TGZ", "TEST.TGZ");
  // The result of a failed unpacking waits for a key, which has to be queued before the check
  // starts.
  s.host.AddKeys(" ");
  CheckUploadedFile("TEST.TGZ", 2048);
  EXPECT_EQ(rejectReason, RejectCannotUnpack);
  EXPECT_TRUE(s.Exists("C:\\FILES\\BAD\\TEST.TGZ"));
  EXPECT_TRUE(TestDirEmptyOrGone());
}

// The same program as TOOL.ZIP, sent again under other names as ARJ and 7Z
// with another description and an unwanted file, is deleted as a duplicate;
// another program is filed. Without CONTENTDUPES both are filed.
TEST_F(RealToolsTest, SameContentUnderAnotherNameOrTypeIsADuplicate) {
  if (!scripted::OnPath("7z")) GTEST_SKIP() << "7z is not installed";
  // The log line expected for the duplicate ends in this area number.
  checkConfig.ulArea = 1;
  checkConfig.includeFile = "C:\\UPSIEVE\\BBS.NFO";
  s.WriteFile("C:\\UPSIEVE\\BBS.NFO", "Filed at our BBS\r\n");
  auto upload = [&](const std::string& name, const std::string& pack, const std::string& program,
                    const std::string& description) {
    rejectReason = RejectNone;
    s.host.AddKeys(" ");
    // Starts from an empty directory, so that no archive of an earlier upload is there for the
    // packer to add to.
    fs::remove_all(HostPath("C:\\MAKE"));
    fs::create_directories(HostPath("C:\\MAKE"));
    Make("PROG.EXE", program);
    Make("MANUAL.DOC", "How to use it");
    Make("FILE_ID.DIZ", description);
    Make("ADVERT.TXT", "Call our BBS");
    Shell(pack + " PROG.EXE MANUAL.DOC FILE_ID.DIZ ADVERT.TXT");
    // The extension is taken from the upload's name, TOOL3.7Z giving MADE.7Z, so the pack command
    // passed in has to write an archive with that same extension.
    ReceiveMade("MADE" + name.substr(name.find('.')), name);
    return CheckUploadedFile(name, 4096);
  };
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "CONTENTDUPES" : "without CONTENTDUPES");
    checkConfig.contentDupes = on;
    // The second round expects no FILESIDX.SHA, which holds only if the one from the first round
    // is removed here.
    for (const char* old : {"C:\\FILES\\NEW\\FILES.BBS", "C:\\PB\\FILESIDX.SHA"}) {
      fs::remove(HostPath(old));
    }
    // Each round files into an empty MOVEDIR, as a run of its own.
    fs::remove_all(HostPath("C:\\FILES\\NEW"));
    fs::create_directories(HostPath("C:\\FILES\\NEW"));
    runState.filedNames.clear();
    // Emptied so that the names filed in the first round are not known in the second, where
    // TOOL.ZIP has to be filed once more.
    s.WriteFile("C:\\PB\\FILESIDX.PB", "");
    EXPECT_EQ(upload("TOOL.ZIP", "zip -q MADE.ZIP", "MZ the tool", "The tool\r\n"), CheckDone);
    EXPECT_EQ(rejectReason, RejectNone);
    EXPECT_EQ(s.Exists("C:\\PB\\FILESIDX.SHA"), on);
    CheckResult arj = upload("TOOL2.ARJ", "arj a -y MADE.ARJ", "MZ the tool", "Same tool\r\n");
    // Looked at right after the ARJ duplicate, because the next upload uses the test directory
    // again.
    bool testDirCleared = TestDirEmptyOrGone();
    CheckResult sevenZip = upload("TOOL3.7Z", "7z a -bd MADE.7Z", "MZ the tool", "");
    // Searched before the next upload can change the screen.
    bool dupeShown =
        s.host.screen.Text().find("TOOL3.7Z " + std::string(MSG_IS_DUPE)) != std::string::npos;
    // MANUAL.DOC and ADVERT.TXT are the same as in TOOL.ZIP and only the program differs: sharing
    // some files does not make an upload a duplicate.
    CheckResult other = upload("OTHER.ARJ", "arj a -y MADE.ARJ", "MZ another tool", "Other\r\n");
    EXPECT_EQ(other, CheckDone);
    std::string filesBbs = s.ReadFile("C:\\FILES\\NEW\\FILES.BBS");
    EXPECT_THAT(filesBbs, HasSubstr("OTHER.ZIP"));
    if (on) {
      EXPECT_EQ(arj, CheckDuplicate);
      EXPECT_EQ(sevenZip, CheckDuplicate);
      EXPECT_THAT(filesBbs, Not(HasSubstr("TOOL2.ZIP")));
      EXPECT_THAT(filesBbs, Not(HasSubstr("TOOL3.ZIP")));
      EXPECT_FALSE(s.Exists("C:\\UPLOAD.1\\TOOL2.ARJ"));
      EXPECT_FALSE(s.Exists("C:\\FILES\\BAD\\TOOL2.ARJ"));
      EXPECT_TRUE(testDirCleared);
      EXPECT_THAT(s.ReadFile("C:\\UPSIEVE\\SIV_29.LOG"),
                  HasSubstr("TOOL2.ARJ holds the content of TOOL.ZIP in area 1"));
      EXPECT_TRUE(dupeShown);
    } else {
      // TOOL2.ZIP and TOOL3.ZIP are new names, so with the content comparison off nothing else
      // stops them.
      EXPECT_EQ(arj, CheckDone);
      EXPECT_EQ(sevenZip, CheckDone);
      EXPECT_THAT(filesBbs, HasSubstr("TOOL2.ZIP"));
      EXPECT_THAT(filesBbs, HasSubstr("TOOL3.ZIP"));
    }
  }
}

TEST_F(RealToolsTest, BrokenArchiveAndUnknownTypeGoToTheBadDirectory) {
  // Two causes with one outcome: .ZIP has a row in the packer table but its unpacking fails on
  // these bytes, while .XYZ has no row at all.
  for (const char* name : {"TEST.ZIP", "TEST.XYZ"}) {
    SCOPED_TRACE(name);
    rejectReason = RejectNone;
    Receive(name);  // bytes that are no archive
    s.host.AddKeys(" ");
    CheckUploadedFile(name, 2048);
    EXPECT_EQ(rejectReason, RejectCannotUnpack);
    EXPECT_TRUE(s.Exists(std::string("C:\\FILES\\BAD\\") + name));
    EXPECT_TRUE(BarIs(11, 0x7C));
  }
  EXPECT_FALSE(s.Exists("C:\\FILES\\NEW\\FILES.BBS"));
}

TEST_F(RealToolsTest, TooOldOnTheSameDriveIsMovedAndTheTestDirectoryPurged) {
  ReceiveTooOldZip();
  s.host.AddKeys(" ");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectTooOld);
  // On one drive the received archive itself is moved, so it is gone from C:\UPLOAD.1 without
  // having been packed again.
  EXPECT_TRUE(s.Exists("C:\\FILES\\BAD\\TEST.ZIP"));
  EXPECT_FALSE(s.Exists("C:\\UPLOAD.1\\TEST.ZIP"));
  EXPECT_TRUE(TestDirEmptyOrGone());
}

TEST_F(RealToolsTest, TooOldOnAnotherDriveIsPackedAgainThere) {
  // D: has to be mapped before BADDIR points to it.
  MapDriveD();
  checkConfig.badDir = "D:\\BAD\\";
  ReceiveTooOldZip();
  s.host.AddKeys(" ");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectTooOld);
  EXPECT_FALSE(s.Exists("C:\\UPLOAD.1\\TEST.ZIP"));
  // This archive is a new one, packed on D: from the unpacked files in the test directory. Reading
  // its listing shows that the files got there, which the mere presence of an archive would not.
  EXPECT_THAT(ZipListing("D:\\BAD\\TEST.ZIP"), HasSubstr("OLD.EXE"));
}

TEST_F(RealToolsTest, VirusInPassOne) {
  ReceiveZip(std::string("MZ ") + kInfected);
  // No key is queued: a virus is reported without the prompt for one, and the result line checked
  // below is MSG_VIRUS alone.
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectVirus);
  EXPECT_TRUE(BarIs(13, 0x7C));
  EXPECT_EQ(ResultText(), MSG_VIRUS);
  EXPECT_TRUE(s.Exists("C:\\FILES\\BAD\\TEST.ZIP"));
  EXPECT_TRUE(TestDirEmptyOrGone());
  EXPECT_FALSE(s.Exists("C:\\FILES\\NEW\\FILES.BBS"));
}

// The CLAMSCAN command of the shipped bbshost.toml, with its size limits
// made small enough for a test.
std::string ShippedScannerCommand(const std::string& size) {
  std::ifstream in(kSource + "/contrib/bbshost.toml");
  std::string line;
  // Searching backwards from position 0 can match only at the start of the line, so the loop stops
  // at the line that begins with the key and not at one that mentions it further on.
  while (std::getline(in, line) && line.rfind("CLAMSCAN = \"", 0) != 0) {
  }
  // The key, the equals sign, the two spaces and the opening quote are 8 + 1 + 2 + 1 = 12
  // characters. The command runs from there to the last quote of the line.
  std::string command = line.substr(12, line.rfind('"') - 12);
  for (const char* option : {"--max-filesize=", "--max-scansize="}) {
    size_t at = command.find(option);
    // A limit missing from the shipped command gives an empty string, which fails the first
    // assertion of the test below.
    if (at == std::string::npos) return {};
    size_t end = command.find(' ', at);
    // With size 1M the first option becomes --max-filesize=1M. For an option at the end of the
    // command no space is found, and the replacement runs to the end of the string.
    command.replace(at, end - at, option + size);
  }
  return command;
}

// The signature sits past the scanner's size limit, behind padding: a
// scanner that skips the rest must not make the upload clean.
TEST_F(RealToolsTest, APaddedFilePastTheScannerLimitsIsAFinding) {
  std::string command = ShippedScannerCommand("1M");
  // This option makes clamscan report a file over its limits instead of passing it, and the whole
  // test rests on it.
  ASSERT_NE(command.find("--alert-exceeds-max=yes"), std::string::npos) << command;
  // Replaces the fixture's program map, so it has to name every program a ZIP upload runs here,
  // not only the scanner.
  s.host.onRun =
      scripted::RealPrograms(s.host, {{"UNZIP-TO", {kSource + "/contrib/adapters/unzip-to"}},
                                      {"PKZIP", {"zip"}},
                                      {"CLAMSCAN", {command}},
                                      {"PURG_SIV", {kPurgSiv, true}}});
  // 2 * 1024 * 1024 = 2097152 zero bytes come before the signature, twice the limit of 1M.
  Make("PADDED.EXE", "MZ" + std::string(2 * 1024 * 1024, '\0') + kInfected);
  Make("FILE_ID.DIZ", "A padded tool\r\n");
  Shell("zip -q MADE.ZIP PADDED.EXE FILE_ID.DIZ");
  ReceiveMade("MADE.ZIP", "TEST.ZIP");

  CheckUploadedFile("TEST.ZIP", 4096);

  EXPECT_EQ(rejectReason, RejectVirus);
  EXPECT_TRUE(s.Exists("C:\\FILES\\BAD\\TEST.ZIP"));
  EXPECT_FALSE(s.Exists("C:\\FILES\\NEW\\TEST.ZIP"));
  EXPECT_FALSE(s.Exists("C:\\FILES\\NEW\\FILES.BBS"));
  EXPECT_TRUE(TestDirEmptyOrGone());
  EXPECT_EQ(s.host.user.uploads, 0);
}

TEST_F(RealToolsTest, VirusInPassTwo) {
  // Only the signature file differs between the passes: pass one looks for OTHER.NDB, pass two for
  // the signature that the program carries.
  checkConfig.scan1Para = "-r --no-summary -d C:\\UPSIEVE\\OTHER.NDB";
  checkConfig.scanner2 = "CLAMSCAN";
  checkConfig.scan2Para = "-r --no-summary -d C:\\UPSIEVE\\UPSIEVE.NDB";
  ReceiveZip(std::string("MZ ") + kInfected);
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectVirus);
  // 0x7A on a bar goes with a step that passed and 0x7C with one that failed; bar 13 belongs to
  // pass one and bar 15 to pass two.
  EXPECT_TRUE(BarIs(13, 0x7A));
  EXPECT_TRUE(BarIs(15, 0x7C));
  EXPECT_TRUE(s.Exists("C:\\FILES\\BAD\\TEST.ZIP"));
}

TEST_F(RealToolsTest, FailedRepack) {
  // zip ends with an error on an option it does not know. Unpacking and scanning use other
  // settings and still pass, so the repack is the first step to fail.
  packerTable[0].packParams = "-j -q --no-such-option *a c:\\uptest.1\\????????.???";
  ReceiveZip();
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectRepackFailed);
  EXPECT_THAT(s.host.screensShown, Contains("SIV__PA"));
  EXPECT_TRUE(BarIs(17, 0x7C));
  EXPECT_FALSE(s.Exists("C:\\FILES\\NEW\\TEST.ZIP"));
  EXPECT_FALSE(s.Exists("C:\\FILES\\NEW\\FILES.BBS"));
}

TEST_F(RealToolsTest, UncheckedFileRunsNoProgram) {
  Receive("README.TXT", 100);
  // A plain file brings no FILE_ID.DIZ, so the caller types the description; the empty line ends
  // it.
  s.host.AddLine("Plain text");
  s.host.AddLine("");
  CheckUploadedFile("README.TXT", 100);
  EXPECT_TRUE(s.host.runs.empty());
  EXPECT_TRUE(s.Exists("C:\\FILES\\NEW\\README.TXT"));
  EXPECT_EQ(s.ReadFile("C:\\FILES\\NEW\\FILES.BBS"), "README.TXT   [00] Plain text\r\n");
}

// Uploads whose FILE_ID.DIZ is a link to a file outside the archive. Each test sends one with
// other program content, and ExpectNothingOfTheLinkedFile then looks for the target's text
// wherever the pipeline could have carried it.
class RealLinkTest : public RealToolsTest {
 protected:
  void ReceiveLinkedDescription(const std::string& programContent) {
    s.WriteFile("C:\\SECRET\\PASSWD.TXT", "root:SECRET-CONTENT\n");
    Make("PROG.EXE", programContent);
    // With --symlinks zip stores the link itself. Without it the target's content would be packed
    // as an ordinary description, and the test would no longer be about links.
    Shell("ln -s '" + HostPath("C:\\SECRET\\PASSWD.TXT") +
          "' FILE_ID.DIZ && zip -q --symlinks MADE.ZIP PROG.EXE FILE_ID.DIZ");
    ReceiveMade("MADE.ZIP", "TEST.ZIP");
  }
  void ExpectNothingOfTheLinkedFile() {
    EXPECT_THAT(s.host.output, Not(HasSubstr("SECRET")));
    EXPECT_THAT(s.host.screen.Text(), Not(HasSubstr("SECRET")));
    EXPECT_THAT(s.ReadFile("C:\\FILES\\NEW\\FILES.BBS"), Not(HasSubstr("SECRET")));
    for (const auto& entry : fs::recursive_directory_iterator(HostPath("C:\\FILES\\NEW"))) {
      // is_regular_file follows links, so a link that was filed as it is counts as a file here and
      // is read, and the target's text would show up.
      if (!entry.is_regular_file()) continue;
      EXPECT_THAT(ReadDos(s.host.machine().DosPathOf(entry.path().string())),
                  Not(HasSubstr("SECRET-CONTENT")))
          << entry.path();
    }
    // Removing the link from the test directory must not touch the file it points to.
    EXPECT_EQ(s.ReadFile("C:\\SECRET\\PASSWD.TXT"), "root:SECRET-CONTENT\n");
  }
};

TEST_F(RealLinkTest, CleanArchiveWithALinkedDescriptionIsAccepted) {
  ReceiveLinkedDescription("MZ harmless program");
  // The link is removed rather than read, which leaves the upload without a description, so the
  // caller is asked for one.
  s.host.AddLine("Typed by the caller");
  s.host.AddLine("");
  CheckUploadedFile("TEST.ZIP", 2048);
  ASSERT_EQ(rejectReason, RejectNone);
  EXPECT_EQ(s.ReadFile("C:\\FILES\\NEW\\FILES.BBS"), "TEST.ZIP     [00] Typed by the caller\r\n");
  std::string listing = ZipListing("C:\\FILES\\NEW\\TEST.ZIP");
  EXPECT_THAT(listing, HasSubstr("PROG.EXE"));
  EXPECT_THAT(listing, Not(HasSubstr("FILE_ID.DIZ")));
  EXPECT_THAT(s.LogTexts(),
              Contains("removed from test dir  : C:\\UPTEST.1\\FILE_ID.DIZ (not a file)"));
  ExpectNothingOfTheLinkedFile();
}

TEST_F(RealLinkTest, InfectedArchiveWithALinkedDescriptionIsRejected) {
  ReceiveLinkedDescription(std::string("MZ ") + kInfected);
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectVirus);
  EXPECT_TRUE(s.Exists("C:\\FILES\\BAD\\TEST.ZIP"));
  ExpectNothingOfTheLinkedFile();
}

}  // namespace
}  // namespace checktest
