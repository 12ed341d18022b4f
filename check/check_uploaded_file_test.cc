// Scenario tests of the check pipeline on the scripted host: every outcome a
// received file can meet, with the programs run, where the file ends up, the
// screen, the debug log, the statistics and the file list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "check/check_result.h"
#include "check/pipeline_fixture.h"
#include "run/catalogue.h"

namespace checktest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const char kUnpackLine[] = "*Q*Z*X PKUNZIP.EXE -O C:\\UPLOAD.1\\TEST.ZIP C:\\UPTEST.1\\";
const char kScan1Line[] = "*Q*Z*X SCAN1.EXE C:\\UPTEST.1\\*.*  /NOMEM";
const char kScan2Line[] = "*Q*Z*X SCAN2.EXE C:\\UPTEST.1\\*.*  -ALL";
const char kPackLine[] = "*Q*Z*X PKZIP.EXE -ex C:\\FILES\\NEW\\TEST c:\\uptest.1\\????????.???";
const char kBannerLine[] = "*Q*Z*X PKZIP.EXE  C:\\FILES\\NEW\\TEST.ZIP -z<C:\\UPSIEVE\\BANNER.TXT";
const char kPurgeLine[] = "*Q*Z*X PURG_SIV.EXE C:\\UPTEST.1\\ /p /n /v";

class CheckPipelineTest : public PipelineTest {
 protected:
  CheckPipelineTest() {
    tools.archive = {{"PROG.EXE", "MZ program"},
                     {"FILE_ID.DIZ", "Line one\r\n indented two\r\n"},
                     {"ADVERT.TXT", "buy now"}};
  }
  std::string FilesBbs() const { return s.ReadFile("C:\\FILES\\NEW\\FILES.BBS"); }
  bool NothingFiled() const {
    return !s.Exists("C:\\FILES\\NEW\\FILES.BBS") && !s.Exists("C:\\FILES\\NEW\\FILES.PVT") &&
           s.host.user.uploads == 0 && s.host.user.uploadKb == 0;
  }
};

// --- duplicates --------------------------------------------------------------

TEST_F(CheckPipelineTest, DuplicateWaitsForAKeyAndIsDeleted) {
  AddIndexRecord("TEST.ZIP", 1);
  Receive("TEST.ZIP");
  s.host.AddKeys("x");
  EXPECT_EQ(CheckUploadedFile("TEST.ZIP", 2048), CheckDuplicate);
  EXPECT_FALSE(s.Exists("C:\\UPLOAD.1\\TEST.ZIP"));
  EXPECT_THAT(s.host.output,
              HasSubstr(std::string("TEST.ZIP ") + MSG_IS_DUPE + "\n" + MSG_DUPE_ADVICE_1 + "\n" +
                        MSG_DUPE_ADVICE_2 + "\n" + MSG_PRESS_ANY_KEY + "\n"));
  EXPECT_THAT(s.host.runs, IsEmpty());
  EXPECT_THAT(s.host.pauses, IsEmpty());
  EXPECT_TRUE(NothingFiled());
}

TEST_F(CheckPipelineTest, DuplicateCountsDownWithoutAKeyWhenTheCallIsToEnd) {
  AddIndexRecord("TEST.ZIP", 1);
  Receive("TEST.ZIP");
  runState.terminateAfterCheck = true;
  EXPECT_EQ(CheckUploadedFile("TEST.ZIP", 2048), CheckDuplicate);
  EXPECT_THAT(s.host.output, HasSubstr(std::string("\x06") + MSG_WAIT +
                                       " \x07\x07..\x03"
                                       "5\x07\x07..\x03"
                                       "4\x07\x07..\x03"
                                       "3\x07\x07..\x03"
                                       "2\x07\x07..\x03"
                                       "1\x07\n"));
  EXPECT_THAT(s.host.pauses, ElementsAre(1000, 1000, 1000, 1000, 1000));
  EXPECT_FALSE(s.Exists("C:\\UPLOAD.1\\TEST.ZIP"));
  EXPECT_THAT(s.host.runs, IsEmpty());
}

// --- unchecked files ---------------------------------------------------------

TEST_F(CheckPipelineTest, UncheckedFileIsMovedListedIndexedAndCounted) {
  checkConfig.debug = true;
  checkConfig.ulArea = 3;
  Receive("README.TXT", 1023);
  s.host.AddLine("A text file");
  s.host.AddLine("");
  EXPECT_EQ(CheckUploadedFile("README.TXT", 1023), CheckDone);
  EXPECT_EQ(rejectReason, RejectNone);
  EXPECT_THAT(s.host.runs, IsEmpty());
  EXPECT_FALSE(s.Exists("C:\\UPLOAD.1\\README.TXT"));
  EXPECT_EQ(s.ReadFile("C:\\FILES\\NEW\\README.TXT"), std::string(1023, 'x'));
  EXPECT_EQ(FilesBbs(), "README.TXT   [00] A text file\r\n");
  EXPECT_EQ(s.host.user.uploads, 1);
  EXPECT_EQ(s.host.user.uploadKb, 0);  // 1023 bytes add no kilobyte
  EXPECT_THAT(s.LogTexts(), Contains("moving unchecked file : C:\\UPLOAD.1\\README.TXT - "
                                     "C:\\FILES\\NEW\\README.TXT"));
  EXPECT_THAT(s.LogTexts(), Contains("Filesize              : 0"));
  EXPECT_THAT(s.LogTexts(), Contains("Updating User data    : 1 Files 0 kBytes"));
  // The stage bars of rows 11 to 17 stay as drawn; the banner bar is drawn.
  for (int row : {11, 13, 15, 17}) {
    EXPECT_FALSE(BarIs(row, 0x7A) || BarIs(row, 0x7C)) << row;
  }
  EXPECT_THAT(s.ReadFile("C:\\PB\\FILESIDX.PB"), HasSubstr("README.TXT"));
}

TEST_F(CheckPipelineTest, UncheckedFileReachesAnotherDriveByCopy) {
  MapDriveD();
  checkConfig.moveDir = "D:\\NEW\\";
  Receive("README.TXT", 5000);
  s.host.AddLine("Text");
  s.host.AddLine("");
  CheckUploadedFile("README.TXT", 5000);
  EXPECT_EQ(ReadDos("D:\\NEW\\README.TXT"), std::string(5000, 'x'));
  EXPECT_FALSE(s.Exists("C:\\UPLOAD.1\\README.TXT"));
  EXPECT_EQ(ReadDos("D:\\NEW\\FILES.BBS"), "README.TXT   [00] Text\r\n");
  EXPECT_EQ(s.host.user.uploads, 1);
  EXPECT_EQ(s.host.user.uploadKb, 4);
}

TEST_F(CheckPipelineTest, UncheckedFileThatCannotBePlacedIsNotFiled) {
  MapDriveD();
  checkConfig.moveDir = "D:\\NEW\\";
  WriteDos("D:\\NEW\\README.TXT", "the older file");
  Receive("README.TXT");
  CheckUploadedFile("README.TXT", 2048);
  EXPECT_EQ(ReadDos("D:\\NEW\\README.TXT"), "the older file");
  EXPECT_FALSE(ExistsDos("D:\\NEW\\FILES.BBS"));
  EXPECT_EQ(s.host.user.uploads, 0);
  EXPECT_THAT(s.ReadFile("C:\\PB\\FILESIDX.PB"), IsEmpty());
  EXPECT_THAT(s.LogTexts(), Contains("unchecked file not placed : C:\\UPLOAD.1\\README.TXT - "
                                     "D:\\NEW\\README.TXT"));
}

// --- archives that cannot be unpacked ---------------------------------------

TEST_F(CheckPipelineTest, NameWithoutAKnownPackerIsRejectedAsNotUnpackable) {
  for (const char* name : {"TEST.XYZ", "NODOT"}) {
    SCOPED_TRACE(name);
    rejectReason = RejectNone;
    Receive(name);
    s.host.AddKeys(" ");
    EXPECT_EQ(CheckUploadedFile(name, 2048), CheckDone);
    EXPECT_EQ(rejectReason, RejectCannotUnpack);
    EXPECT_TRUE(BarIs(11, 0x7C));
    EXPECT_EQ(ResultText(), std::string(MSG_CANNOT_DECOMPRESS) + MSG_PRESS_ANY_KEY);
    EXPECT_TRUE(s.Exists(std::string("C:\\FILES\\BAD\\") + name));
    EXPECT_THAT(s.LogTexts(), Contains(std::string("File ") + name + " cannot be decompressed 0"));
    EXPECT_THAT(s.LogTexts(), Contains(std::string(name) + " moved to C:\\FILES\\BAD\\"));
  }
  EXPECT_THAT(s.host.runs, IsEmpty());
  EXPECT_TRUE(NothingFiled());
}

struct UnpackCase {
  const char* what;
  const char* badDir;
  bool terminate;
  bool movedToBad;
};

class FailedUnpackTest : public CheckPipelineTest,
                         public ::testing::WithParamInterface<UnpackCase> {};

TEST_P(FailedUnpackTest, IsRejectedAndMovedOnlyOnTheSameDrive) {
  const UnpackCase& c = GetParam();
  MapDriveD();
  checkConfig.badDir = c.badDir;
  runState.terminateAfterCheck = c.terminate;
  tools.unpackExit = 3;
  Receive("TEST.ZIP");
  s.host.AddKeys(" ");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectCannotUnpack);
  EXPECT_THAT(RunLines(), ElementsAre(kUnpackLine));
  EXPECT_TRUE(BarIs(11, 0x7C));
  EXPECT_TRUE(ExistsDos(std::string(c.badDir) + "TEST.ZIP") == c.movedToBad);
  EXPECT_TRUE(s.Exists("C:\\UPLOAD.1\\TEST.ZIP") != c.movedToBad);
  EXPECT_THAT(s.LogTexts(), Contains(std::string("File TEST.ZIP cannot be decompressed ") +
                                     (c.terminate ? "1" : "0")));
  EXPECT_THAT(s.LogTexts(), Contains(std::string("TEST.ZIP moved to ") + c.badDir));
  std::string prompt = c.terminate ? std::string(" ") + MSG_WAIT + "..." : MSG_PRESS_ANY_KEY;
  EXPECT_EQ(ResultText(), MSG_CANNOT_DECOMPRESS + prompt);
  // Unwanted files go after a failed test too.
  EXPECT_FALSE(s.Exists("C:\\UPTEST.1\\ADVERT.TXT"));
  EXPECT_TRUE(NothingFiled());
}

INSTANTIATE_TEST_SUITE_P(Drives, FailedUnpackTest,
                         ::testing::Values(UnpackCase{"SameDrive", "C:\\FILES\\BAD\\", false, true},
                                           UnpackCase{"OtherDrive", "D:\\BAD\\", false, false},
                                           UnpackCase{"SameDriveCallToEnd", "C:\\FILES\\BAD\\",
                                                      true, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// --- too old ----------------------------------------------------------------

TEST_F(CheckPipelineTest, TooOldOnTheSameDriveIsRenamedAndTheTestDirPurged) {
  checkConfig.debug = true;
  tools.dates["PROG.EXE"] = {1994, 12, 31};
  Receive("TEST.ZIP");
  s.host.AddKeys(" ");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectTooOld);
  EXPECT_TRUE(BarIs(11, 0x7A));
  EXPECT_EQ(ResultText(), std::string(MSG_TOO_OLD) + " 01.01.95 !! " + MSG_PRESS_ANY_KEY);
  EXPECT_THAT(RunLines(), ElementsAre(kUnpackLine, kPurgeLine));
  EXPECT_TRUE(s.Exists("C:\\FILES\\BAD\\TEST.ZIP"));
  EXPECT_THAT(s.LogTexts(), Contains("renaming C:\\UPLOAD.1\\TEST.ZIP to "
                                     "C:\\FILES\\BAD\\TEST.ZIP successfull"));
  EXPECT_THAT(s.LogTexts(), Contains("binary data (date)    = 31 12 1994"));
  EXPECT_TRUE(NothingFiled());
}

TEST_F(CheckPipelineTest, TooOldOnAnotherDriveIsPackedAgainThere) {
  MapDriveD();
  checkConfig.badDir = "D:\\BAD\\";
  runState.terminateAfterCheck = true;
  tools.dates["PROG.EXE"] = {1990, 6, 1};
  Receive("TEST.ZIP");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectTooOld);
  EXPECT_THAT(RunLines(),
              ElementsAre(kUnpackLine,
                          "*Q*Z*X PKZIP.EXE -ex D:\\BAD\\TEST.ZIP c:\\uptest.1\\????????.???"));
  EXPECT_TRUE(ExistsDos("D:\\BAD\\TEST.ZIP"));
  EXPECT_FALSE(s.Exists("C:\\UPLOAD.1\\TEST.ZIP"));
  EXPECT_THAT(s.host.pauses, Contains(5000));
  EXPECT_TRUE(NothingFiled());
}

TEST_F(CheckPipelineTest, TooOldOnAnotherDriveWithoutArchivePlaceholder) {
  MapDriveD();
  checkConfig.badDir = "D:\\BAD\\";
  packerTable[0].packParams = "-ex c:\\uptest.1\\????????.???";
  tools.dates["PROG.EXE"] = {1990, 6, 1};
  Receive("TEST.ZIP");
  s.host.AddKeys(" ");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_THAT(RunLines(), ElementsAre(kUnpackLine,
                                      "*Q*Z*X PKZIP.EXE -ex c:\\uptest.1\\????????.??? "
                                      "D:\\BAD\\TEST.ZIP C:\\UPTEST.1\\????????.???"));
}

// --- viruses ----------------------------------------------------------------

TEST_F(CheckPipelineTest, VirusInPassOneStopsEverythingAfterIt) {
  checkConfig.scanner2 = "SCAN2.EXE";
  checkConfig.scan2Para = "-ALL";
  tools.scan1Exit = 1;
  Receive("TEST.ZIP");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectVirus);
  EXPECT_THAT(RunLines(), ElementsAre(kUnpackLine, kScan1Line, kPurgeLine));
  EXPECT_TRUE(BarIs(11, 0x7A));
  EXPECT_TRUE(BarIs(13, 0x7C));
  EXPECT_FALSE(BarIs(15, 0x7A) || BarIs(15, 0x7C));
  EXPECT_EQ(ResultText(), MSG_VIRUS);
  EXPECT_THAT(s.host.screensShown, ElementsAre("SIV_VIR"));
  EXPECT_TRUE(s.Exists("C:\\FILES\\BAD\\TEST.ZIP"));
  EXPECT_FALSE(s.Exists("C:\\UPTEST.1"));
  EXPECT_THAT(s.LogTexts(), Contains("File TEST.ZIP contains a virus !!"));
  EXPECT_THAT(s.LogTexts(), Contains("moving TEST.ZIP to C:\\FILES\\BAD\\"));
  EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UPSIEVE");
  EXPECT_TRUE(NothingFiled());
}

TEST_F(CheckPipelineTest, VirusInPassTwoAfterACleanPassOne) {
  checkConfig.scanner2 = "SCAN2.EXE";
  checkConfig.scan2Para = "-ALL";
  tools.scan2Exit = 2;
  Receive("TEST.ZIP");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectVirus);
  EXPECT_THAT(RunLines(), ElementsAre(kUnpackLine, kScan1Line, kScan2Line, kPurgeLine));
  EXPECT_TRUE(BarIs(13, 0x7A));
  EXPECT_TRUE(BarIs(15, 0x7C));
  EXPECT_FALSE(s.Exists("C:\\DIZ__1"));
  EXPECT_TRUE(NothingFiled());
}

// --- failed repack -----------------------------------------------------------

struct RepackCase {
  const char* what;
  int packExit;
  bool makesArchive;
  const char* defaultExt;
  const char* why;
};

class FailedRepackTest : public CheckPipelineTest,
                         public ::testing::WithParamInterface<RepackCase> {};

TEST_P(FailedRepackTest, ShowsTheScreenAndFilesNothing) {
  const RepackCase& c = GetParam();
  tools.packExit = c.packExit;
  tools.packMakesArchive = c.makesArchive;
  checkConfig.defaultExt = c.defaultExt;
  Receive("TEST.ZIP");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectRepackFailed);
  EXPECT_THAT(s.host.screensShown, ElementsAre("SIV__PA"));
  EXPECT_TRUE(BarIs(17, 0x7C));
  EXPECT_FALSE(BarIs(19, 0x7A));
  EXPECT_THAT(s.LogTexts(), Contains(std::string("repack of TEST.ZIP failed: ") + c.why));
  // The description taken from the archive is not kept for another upload.
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\DIZ__1"));
  EXPECT_TRUE(descWorkFilePath.empty());
  EXPECT_TRUE(NothingFiled());
  EXPECT_THAT(RunLines(), Not(Contains(kBannerLine)));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedRepackTest,
    ::testing::Values(RepackCase{"exit", 1, true, ".ZIP", "exit code 1"},
                      RepackCase{"missing", 0, false, ".ZIP", "C:\\FILES\\NEW\\TEST.ZIP missing"},
                      RepackCase{"nopacker", 0, true, ".LZH", "no packer for .LZH"}),
    [](const auto& info) { return std::string(info.param.what); });

// --- accepted ----------------------------------------------------------------

TEST_F(CheckPipelineTest, AcceptedArchiveWithItsOwnDescription) {
  checkConfig.debug = true;
  checkConfig.ulArea = 2;
  checkConfig.replaceBlank = '.';
  checkConfig.addUploader = 1;
  checkConfig.includeFile = "C:\\UPSIEVE\\BBS.NFO";
  s.WriteFile("C:\\UPSIEVE\\BBS.NFO", "visit us");
  Receive("TEST.ZIP", 2048);
  EXPECT_EQ(CheckUploadedFile("TEST.ZIP", 2048), CheckDone);
  EXPECT_EQ(rejectReason, RejectNone);
  EXPECT_THAT(RunLines(), ElementsAre(kUnpackLine, kScan1Line, kPackLine, kBannerLine));
  // The screen is cleared at the end; the bars were green when the banner was added.
  for (int row : {11, 13, 17}) EXPECT_TRUE(BarIs(screenAtRun.back(), row, 0x7A)) << row;
  EXPECT_FALSE(BarIs(screenAtRun.back(), 19, 0x7A));
  EXPECT_EQ(s.host.gotos.back(), std::make_pair(53, 16));
  EXPECT_THAT(s.host.output, HasSubstr(std::string(31, '\xFE') + "\x02\xFE\xFE\f"));
  EXPECT_EQ(FilesBbs(),
            "TEST.ZIP     [00] Line one\r\n"
            " +.indented two\r\n"
            " +[Uploader : John Doe]\r\n");
  // The archive is made from the unpacked files less the unwanted ones, plus
  // the include file.
  EXPECT_EQ(tools.packed["C:\\FILES\\NEW\\TEST.ZIP"].find("ADVERT.TXT"), std::string::npos);
  EXPECT_NE(tools.packed["C:\\FILES\\NEW\\TEST.ZIP"].find("BBS.NFO"), std::string::npos);
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\DIZ__1"));
  EXPECT_EQ(s.host.user.uploads, 1);
  EXPECT_EQ(s.host.user.uploadKb, 2);  // 2048 bytes add 2
  EXPECT_THAT(s.LogTexts(), Contains("extension compare     : .ZIP - .ZIP"));
  EXPECT_THAT(s.LogTexts(), Contains("Updating User data    : 0 Files 0 kBytes"));
  EXPECT_THAT(s.LogTexts(), Contains("Filesize              : 2"));
  EXPECT_THAT(s.LogTexts(), Contains("Updating User data    : 1 Files 2 kBytes"));
  EXPECT_THAT(s.ReadFile("C:\\PB\\FILESIDX.PB"), HasSubstr("TEST.ZIP"));
  EXPECT_THAT(s.host.output, HasSubstr(std::string("\n\n") + MSG_UPDATING_STATISTICS + "\n"));
  EXPECT_THAT(s.host.output, HasSubstr(std::string("\n\n   ") + MSG_WAIT + "\n"));
  EXPECT_EQ(s.host.pauses.back(), 100u);
  EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UPSIEVE");
}

TEST_F(CheckPipelineTest, AcceptedArchiveRepackedIntoTheDefaultTypeWithAPreEnteredDescription) {
  tools.archive.erase("FILE_ID.DIZ");
  AddPreDescription("TEST.ARJ", {"Stored under the old name"});
  AddPreDescription("TEST.ZIP", {"Entered before", " second", "", ""});
  Receive("TEST.ARJ", 1023);
  CheckUploadedFile("TEST.ARJ", 1023);
  EXPECT_EQ(RunLines()[0], "*Q*Z*X UNARJ.EXE X C:\\UPLOAD.1\\TEST.ARJ C:\\UPTEST.1\\");
  EXPECT_EQ(RunLines()[2], kPackLine);
  EXPECT_EQ(FilesBbs(),
            "TEST.ZIP     [00] Entered before\r\n"
            " + second\r\n");
  EXPECT_EQ(s.host.user.uploadKb, 0);
}

TEST_F(CheckPipelineTest, AcceptedArchiveDescribedByTheCaller) {
  tools.archive.erase("FILE_ID.DIZ");
  checkConfig.addUploader = 2;
  s.host.AddLine("");
  s.host.AddLine("/For the sysop");
  s.host.AddLine(" only");
  s.host.AddLine("");
  Receive("TEST.ZIP");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_FALSE(s.Exists("C:\\FILES\\NEW\\FILES.BBS"));
  EXPECT_EQ(s.ReadFile("C:\\FILES\\NEW\\FILES.PVT"),
            "TEST.ZIP     [00] For the sysop\r\n"
            " + only\r\n"
            " +[Uploader : JD]\r\n");
  EXPECT_THAT(s.host.output, HasSubstr(MSG_ONE_LINE_MINIMUM));
  EXPECT_EQ(s.host.user.uploads, 1);
}

// --- links inside an archive ---------------------------------------------------

class LinkedDescriptionTest : public CheckPipelineTest {
 protected:
  LinkedDescriptionTest() {
    s.WriteFile("C:\\SECRET\\PASSWD.TXT", "root:SECRET-CONTENT\n");
    tools.archive.erase("FILE_ID.DIZ");
    tools.links["FILE_ID.DIZ"] = HostPath("C:\\SECRET\\PASSWD.TXT");
  }
};

TEST_F(LinkedDescriptionTest, CleanArchiveIsAcceptedWithoutTheLinkedFile) {
  s.host.AddLine("Typed instead");
  s.host.AddLine("");
  Receive("TEST.ZIP");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectNone);
  EXPECT_EQ(FilesBbs(), "TEST.ZIP     [00] Typed instead\r\n");
  EXPECT_THAT(s.LogTexts(),
              Contains("removed from test dir  : C:\\UPTEST.1\\FILE_ID.DIZ (not a file)"));
  EXPECT_EQ(tools.packed["C:\\FILES\\NEW\\TEST.ZIP"].find("FILE_ID.DIZ"), std::string::npos);
  EXPECT_THAT(s.host.output, Not(HasSubstr("SECRET")));
  EXPECT_THAT(s.host.screen.Text(), Not(HasSubstr("SECRET")));
  EXPECT_EQ(s.ReadFile("C:\\SECRET\\PASSWD.TXT"), "root:SECRET-CONTENT\n");
}

TEST_F(LinkedDescriptionTest, InfectedArchiveIsStillRejected) {
  tools.scan1Exit = 1;
  Receive("TEST.ZIP");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectVirus);
  EXPECT_TRUE(NothingFiled());
  EXPECT_THAT(s.host.output, Not(HasSubstr("SECRET")));
  EXPECT_EQ(s.ReadFile("C:\\SECRET\\PASSWD.TXT"), "root:SECRET-CONTENT\n");
}

}  // namespace
}  // namespace checktest
