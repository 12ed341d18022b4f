// Scenario tests of the check pipeline on the scripted host: the outcomes in
// which a received file is rejected (no unpacking, too old, a virus, a failed
// repack), with the programs run, where the file ends up, the screen and the
// debug log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "check/check_pipeline_fixture.h"
#include "check/check_result.h"
#include "core/catalogue.h"

namespace checktest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// --- archives that cannot be unpacked ---------------------------------------

TEST_F(CheckPipelineTest, NameWithoutAKnownPackerIsRejectedAsNotUnpackable) {
  // One name has an extension without a packer, the other has no extension at all; both have to
  // end in the same way.
  for (const char* name : {"TEST.XYZ", "NODOT"}) {
    SCOPED_TRACE(name);
    rejectReason = RejectNone;
    Receive(name);
    s.host.AddKeys(" ");
    // A rejected upload returns CheckDone too, so the outcome has to be read from rejectReason.
    EXPECT_EQ(CheckUploadedFile(name, 2048), CheckDone);
    EXPECT_EQ(rejectReason, RejectCannotUnpack);
    EXPECT_TRUE(BarIs(11, 0x7C));
    EXPECT_EQ(ResultText(), std::string(MSG_CANNOT_DECOMPRESS) + MSG_PRESS_ANY_KEY);
    EXPECT_TRUE(s.Exists(std::string("C:\\FILES\\BAD\\") + name));
    EXPECT_THAT(s.LogTexts(), Contains(std::string("File ") + name + " cannot be decompressed 0"));
    EXPECT_THAT(s.LogTexts(), Contains(std::string(name) + " moved to C:\\FILES\\BAD\\"));
  }
  // Without a packer there is nothing to start, so neither name may have run a program, a scanner
  // included.
  EXPECT_THAT(s.host.runs, IsEmpty());
  EXPECT_TRUE(NothingFiled());
}

// One failed unpacking. The drive letter of badDir decides whether the file is moved, terminate is
// copied into runState.terminateAfterCheck, and movedToBad is the place expected. what becomes
// part of the test's name, so it has to be unique and made of letters, digits or underscores.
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
  // Together with the line before, this says that the file is in exactly one of the two places: in
  // BADDIR after a move on C:, still in C:\UPLOAD.1 when BADDIR is on D:.
  EXPECT_TRUE(s.Exists("C:\\UPLOAD.1\\TEST.ZIP") != c.movedToBad);
  EXPECT_THAT(s.LogTexts(), Contains(std::string("File TEST.ZIP cannot be decompressed ") +
                                     (c.terminate ? "1" : "0")));
  EXPECT_THAT(s.LogTexts(), Contains(std::string("TEST.ZIP moved to ") + c.badDir));
  // With the call about to end the result asks the caller to wait, otherwise to press a key. The
  // same flag gives the 1 or 0 at the end of the log line.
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
  // One day before the limit of 01.01.95 that the result line shows, so the comparison is tried
  // right at its edge.
  tools.dates["PROG.EXE"] = {1994, 12, 31};
  Receive("TEST.ZIP");
  s.host.AddKeys(" ");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectTooOld);
  EXPECT_TRUE(BarIs(11, 0x7A));
  EXPECT_EQ(ResultText(), std::string(MSG_TOO_OLD) + " 01.01.95 !! " + MSG_PRESS_ANY_KEY);
  // An upload that is too old is turned down before the scanner: only the unpacking and the purge
  // run.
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
  // With the call ending no key is waited for, so none is queued; the pause of 5000 checked below
  // takes its place.
  runState.terminateAfterCheck = true;
  tools.dates["PROG.EXE"] = {1990, 6, 1};
  Receive("TEST.ZIP");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectTooOld);
  // The list is complete: the files are packed from the test directory straight into D:\BAD, with
  // no scan in between and no purge program after it.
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
  // No *a here, so there is no marked place for the archive's path. The command then gets the
  // archive and the file pattern added after the configured parameters, which is why the pattern
  // appears twice below.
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
  // Pass two is configured only to show that it is not reached: its line is missing from the runs
  // and bar 15 takes neither the passed nor the failed colour.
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
  // The current directory has to be back here and not in the test directory, which is gone by now.
  EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UPSIEVE");
  EXPECT_TRUE(NothingFiled());
}

TEST_F(CheckPipelineTest, VirusInPassTwoAfterACleanPassOne) {
  checkConfig.scanner2 = "SCAN2.EXE";
  checkConfig.scan2Para = "-ALL";
  // Pass one failed with exit code 1 in the test before; here 2 from the second scanner rejects
  // the upload just the same.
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
  // Also the end of the test's name, so it has to be unique among the cases and without spaces or
  // punctuation other than underscores.
  const char* what;
  // The exit code and the archive are set apart because either can spoil the repack alone: code 1
  // fails although an archive was made, and code 0 fails when none was.
  int packExit;
  bool makesArchive;
  const char* defaultExt;
  // The end of the log line, which tells the causes apart; the screen and the reject reason are
  // the same for all of them.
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
  // The banner goes only into an archive that was made, so its command must not run after a failed
  // repack.
  EXPECT_THAT(RunLines(), Not(Contains(kBannerLine)));
}

// The path in the second case shows that the new archive is first written as UPLOAD.ZIP in a
// directory of its own below MOVEDIR, not under the upload's name. In the third case the packer
// would succeed, but .LZH has none.
INSTANTIATE_TEST_SUITE_P(
    Causes, FailedRepackTest,
    ::testing::Values(RepackCase{"exit", 1, true, ".ZIP", "exit code 1"},
                      RepackCase{"missing", 0, false, ".ZIP",
                                 "C:\\FILES\\NEW\\~SP00001\\UPLOAD.ZIP missing"},
                      RepackCase{"nopacker", 0, true, ".LZH", "no packer for .LZH"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace checktest
