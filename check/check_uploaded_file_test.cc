// Scenario tests of the check pipeline on the scripted host: the outcomes in
// which a received file is filed or found a duplicate, with the programs run,
// where the file ends up, the screen, the debug log, the statistics and the
// file list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "check/check_pipeline_fixture.h"
#include "check/check_result.h"
#include "core/catalogue.h"

namespace checktest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// --- duplicates --------------------------------------------------------------

TEST_F(CheckPipelineTest, DuplicateWaitsForAKeyAndIsDeleted) {
  // The name is in the index already, so the check ends at IsInFileIndex, before the status screen
  // is queued or a filing record begun.
  AddIndexRecord("TEST.ZIP", 1);
  Receive("TEST.ZIP");
  s.host.AddKeys("x");
  EXPECT_EQ(CheckUploadedFile("TEST.ZIP", 2048), CheckDuplicate);
  EXPECT_FALSE(s.Exists("C:\\UPLOAD.1\\TEST.ZIP"));
  EXPECT_THAT(s.host.output,
              HasSubstr(std::string("TEST.ZIP ") + MSG_IS_DUPE + "\n" + MSG_DUPE_ADVICE_1 + "\n" +
                        MSG_DUPE_ADVICE_2 + "\n" + MSG_PRESS_ANY_KEY + "\n"));
  // TestArchive is never entered, so neither the unpacker nor a scanner may have run.
  EXPECT_THAT(s.host.runs, IsEmpty());
  // A key was waiting, so there is no countdown, and the closing pause belongs only to uploads
  // that get through filing.
  EXPECT_THAT(s.host.pauses, IsEmpty());
  EXPECT_TRUE(NothingFiled());
}

TEST_F(CheckPipelineTest, DuplicateCountsDownWithoutAKeyWhenTheCallIsToEnd) {
  AddIndexRecord("TEST.ZIP", 1);
  Receive("TEST.ZIP");
  // No key is scripted here: with this flag set the notice must end by itself, or a call about to
  // end would hang on it.
  runState.terminateAfterCheck = true;
  EXPECT_EQ(CheckUploadedFile("TEST.ZIP", 2048), CheckDuplicate);
  // The literals are split before each digit because a hex escape takes in every hex digit that
  // follows: "\x035" would be one character, not \x03 and a "5".
  EXPECT_THAT(s.host.output, HasSubstr(std::string("\x06") + MSG_WAIT +
                                       " \x07\x07..\x03"
                                       "5\x07\x07..\x03"
                                       "4\x07\x07..\x03"
                                       "3\x07\x07..\x03"
                                       "2\x07\x07..\x03"
                                       "1\x07\n"));
  // One pause of 1000 for each digit from 5 down to 1.
  EXPECT_THAT(s.host.pauses, ElementsAre(1000, 1000, 1000, 1000, 1000));
  EXPECT_FALSE(s.Exists("C:\\UPLOAD.1\\TEST.ZIP"));
  EXPECT_THAT(s.host.runs, IsEmpty());
}

// --- unchecked files ---------------------------------------------------------

TEST_F(CheckPipelineTest, UncheckedFileIsMovedListedIndexedAndCounted) {
  checkConfig.debug = true;
  checkConfig.ulArea = 3;
  Receive("README.TXT", 1023);
  // An unchecked file is never unpacked, so no description file can be found in it. With no
  // pre-entered record either, the caller is asked; the empty second line ends the typing.
  s.host.AddLine("A text file");
  s.host.AddLine("");
  EXPECT_EQ(CheckUploadedFile("README.TXT", 1023), CheckDone);
  EXPECT_EQ(rejectReason, RejectNone);
  // The unchecked branch moves the file as it is, with no unpacking, scanning or packing.
  EXPECT_THAT(s.host.runs, IsEmpty());
  EXPECT_FALSE(s.Exists("C:\\UPLOAD.1\\README.TXT"));
  EXPECT_EQ(s.ReadFile("C:\\FILES\\NEW\\README.TXT"), std::string(1023, 'x'));
  EXPECT_EQ(FilesBbs(), "README.TXT   [00] A text file\r\n");
  EXPECT_EQ(s.host.user.uploads, 1);
  EXPECT_EQ(s.host.user.uploadKb, 0);  // 1023 bytes add no kilobyte
  EXPECT_THAT(s.LogTexts(), Contains("moving unchecked file : C:\\UPLOAD.1\\README.TXT - "
                                     "C:\\FILES\\NEW\\README.TXT"));
  // The size is logged in whole kilobytes: 1023 / 1024 gives 0, the same figure the user's
  // statistics get.
  EXPECT_THAT(s.LogTexts(), Contains("Filesize              : 0"));
  EXPECT_THAT(s.LogTexts(), Contains("Updating User data    : 1 Files 0 kBytes"));
  // The stage bars of rows 11 to 17 stay as drawn; the banner bar is drawn.
  for (int row : {11, 13, 15, 17}) {
    // The first of these bars is drawn in TestArchive, which an unchecked file does not pass
    // through.
    EXPECT_FALSE(BarIs(row, 0x7A) || BarIs(row, 0x7C)) << row;
  }
  EXPECT_THAT(s.ReadFile("C:\\PB\\FILESIDX.PB"), HasSubstr("README.TXT"));
}

TEST_F(CheckPipelineTest, UncheckedFileReachesAnotherDriveByCopy) {
  MapDriveD();
  // Source and target are on different drives, so the test asks for both halves of the move: the
  // whole content at the target and nothing left at the source.
  checkConfig.moveDir = "D:\\NEW\\";
  Receive("README.TXT", 5000);
  s.host.AddLine("Text");
  s.host.AddLine("");
  CheckUploadedFile("README.TXT", 5000);
  EXPECT_EQ(ReadDos("D:\\NEW\\README.TXT"), std::string(5000, 'x'));
  EXPECT_FALSE(s.Exists("C:\\UPLOAD.1\\README.TXT"));
  EXPECT_EQ(ReadDos("D:\\NEW\\FILES.BBS"), "README.TXT   [00] Text\r\n");
  EXPECT_EQ(s.host.user.uploads, 1);
  // 5000 / 1024 is 4.88, and the fraction is dropped.
  EXPECT_EQ(s.host.user.uploadKb, 4);
}

TEST_F(CheckPipelineTest, UncheckedFileWhoseNameIsInMoveDirIsADuplicate) {
  MapDriveD();
  checkConfig.moveDir = "D:\\NEW\\";
  // The index knows nothing of this file, so IsInFileIndex lets the name pass and only
  // FiledNameTaken can stop the upload. Without that second test the move would land on the older
  // file.
  WriteDos("D:\\NEW\\README.TXT", "the older file");
  Receive("README.TXT");
  s.host.AddKeys(" ");
  EXPECT_EQ(CheckUploadedFile("README.TXT", 2048), CheckDuplicate);
  EXPECT_EQ(ReadDos("D:\\NEW\\README.TXT"), "the older file");
  EXPECT_FALSE(ExistsDos("D:\\NEW\\FILES.BBS"));
  // The received copy goes, as with a duplicate found in the index; the older file keeps its
  // content.
  EXPECT_FALSE(ExistsDos("C:\\UPLOAD.1\\README.TXT"));
  EXPECT_EQ(s.host.user.uploads, 0);
  EXPECT_THAT(s.ReadFile("C:\\PB\\FILESIDX.PB"), IsEmpty());
  EXPECT_THAT(RunLines(), IsEmpty());
}

// --- accepted ----------------------------------------------------------------

TEST_F(CheckPipelineTest, AcceptedArchiveWithItsOwnDescription) {
  checkConfig.debug = true;
  // A non-zero area makes the pipeline prepare the index copy in the background while the pack
  // program runs; with 0 that step is left out.
  checkConfig.ulArea = 2;
  // Seen below as the "." in front of "indented two", where the description's line begins with a
  // blank.
  checkConfig.replaceBlank = '.';
  // 1 adds the uploader's full name as the last line of the entry; the test with 2 gets the
  // initials.
  checkConfig.addUploader = 1;
  checkConfig.includeFile = "C:\\UPSIEVE\\BBS.NFO";
  s.WriteFile("C:\\UPSIEVE\\BBS.NFO", "visit us");
  Receive("TEST.ZIP", 2048);
  EXPECT_EQ(CheckUploadedFile("TEST.ZIP", 2048), CheckDone);
  EXPECT_EQ(rejectReason, RejectNone);
  // The order matters: the scan has to see the unpacked files before they are packed. The banner
  // run is in the list as well because the default Filing::kInPlace finishes the filing before the
  // call returns.
  EXPECT_THAT(RunLines(), ElementsAre(kUnpackLine, kScan1Line, kPackLine, kBannerLine));
  // The screen is cleared at the end. The banner went into the packed
  // archive before the repack's bar, which is drawn once the archive has its
  // name; the banner's bar comes after the list entry.
  for (int row : {11, 13}) EXPECT_TRUE(BarIs(screenAtRun.back(), row, 0x7A)) << row;
  for (int row : {17, 19}) EXPECT_FALSE(BarIs(screenAtRun.back(), row, 0x7A)) << row;
  EXPECT_EQ(s.host.gotos.back(), std::make_pair(53, 16));
  EXPECT_THAT(s.host.output, HasSubstr(std::string(31, '\xFE') + "\x02\xFE\xFE\f"));
  EXPECT_EQ(FilesBbs(),
            "TEST.ZIP     [00] Line one\r\n"
            " +.indented two\r\n"
            " +[Uploader : John Doe]\r\n");
  // The archive is made from the unpacked files less the unwanted ones, plus
  // the include file.
  EXPECT_EQ(ReadDos("C:\\FILES\\NEW\\TEST.ZIP").find("ADVERT.TXT"), std::string::npos);
  EXPECT_NE(ReadDos("C:\\FILES\\NEW\\TEST.ZIP").find("BBS.NFO"), std::string::npos);
  // FoundDescription discards the work file once its lines are read, and the directory goes with
  // it.
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\DIZ__1"));
  EXPECT_EQ(s.host.user.uploads, 1);
  EXPECT_EQ(s.host.user.uploadKb, 2);  // 2048 bytes add 2
  EXPECT_THAT(s.LogTexts(), Contains("extension compare     : .ZIP - .ZIP"));
  // This line has the counters before the upload, the one with 1 and 2 those after it. Contains
  // does not check which came first.
  EXPECT_THAT(s.LogTexts(), Contains("Updating User data    : 0 Files 0 kBytes"));
  EXPECT_THAT(s.LogTexts(), Contains("Filesize              : 2"));
  EXPECT_THAT(s.LogTexts(), Contains("Updating User data    : 1 Files 2 kBytes"));
  EXPECT_THAT(s.ReadFile("C:\\PB\\FILESIDX.PB"), HasSubstr("TEST.ZIP"));
  EXPECT_THAT(s.host.output, HasSubstr(std::string("\n\n") + MSG_UPDATING_STATISTICS + "\n"));
  EXPECT_THAT(s.host.output, HasSubstr(std::string("\n\n   ") + MSG_WAIT + "\n"));
  // The closing pause is 100 here and would be 1000 with terminateAfterCheck set.
  EXPECT_EQ(s.host.pauses.back(), 100u);
  // The work file's path, DIZ__1\DIZ.SIV, is relative. A current directory left changed would put
  // the next upload's work file somewhere else.
  EXPECT_EQ(s.host.CurrentDosDir(), "C:\\UPSIEVE");
}

TEST_F(CheckPipelineTest, AcceptedArchiveRepackedIntoTheDefaultTypeWithAPreEnteredDescription) {
  // The archive's own description would win over the pre-entered one, so it has to go.
  tools.archive.erase("FILE_ID.DIZ");
  // A decoy: the lookup uses the filed name, TEST.ARJ with its extension replaced by DEFAULTEXT,
  // which gives TEST.ZIP. The empty lines of the matching record are dropped, while the blank
  // before "second" stays.
  AddPreDescription("TEST.ARJ", {"Stored under the old name"});
  AddPreDescription("TEST.ZIP", {"Entered before", " second", "", ""});
  Receive("TEST.ARJ", 1023);
  CheckUploadedFile("TEST.ARJ", 1023);
  // The received type picks the unpacker, but the pack line is the same as for a received ZIP.
  // Index 1 is the scan.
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
  // The first line must not be empty, so this one brings the minimum notice and a second prompt.
  // The "/" of the next line makes the description private.
  s.host.AddLine("");
  s.host.AddLine("/For the sysop");
  s.host.AddLine(" only");
  s.host.AddLine("");
  Receive("TEST.ZIP");
  CheckUploadedFile("TEST.ZIP", 2048);
  // A private entry goes to FILES.PVT alone, and its leading "/" is not listed.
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
  // The archive's FILE_ID.DIZ is a link to a file outside the test directory. If any stage
  // followed it, the text SECRET would turn up in the list, on the screen or in the new archive,
  // which is what the tests look for.
  LinkedDescriptionTest() {
    s.WriteFile("C:\\SECRET\\PASSWD.TXT", "root:SECRET-CONTENT\n");
    tools.archive.erase("FILE_ID.DIZ");
    tools.links["FILE_ID.DIZ"] = HostPath("C:\\SECRET\\PASSWD.TXT");
  }
};

TEST_F(LinkedDescriptionTest, CleanArchiveIsAcceptedWithoutTheLinkedFile) {
  // With the link removed before ExtractDescFile looks for a description, the caller has to type
  // one.
  s.host.AddLine("Typed instead");
  s.host.AddLine("");
  Receive("TEST.ZIP");
  CheckUploadedFile("TEST.ZIP", 2048);
  EXPECT_EQ(rejectReason, RejectNone);
  EXPECT_EQ(FilesBbs(), "TEST.ZIP     [00] Typed instead\r\n");
  EXPECT_THAT(s.LogTexts(),
              Contains("removed from test dir  : C:\\UPTEST.1\\FILE_ID.DIZ (not a file)"));
  EXPECT_EQ(ReadDos("C:\\FILES\\NEW\\TEST.ZIP").find("FILE_ID.DIZ"), std::string::npos);
  EXPECT_THAT(s.host.output, Not(HasSubstr("SECRET")));
  EXPECT_THAT(s.host.screen.Text(), Not(HasSubstr("SECRET")));
  // Removing the link must not touch the file it points to.
  EXPECT_EQ(s.ReadFile("C:\\SECRET\\PASSWD.TXT"), "root:SECRET-CONTENT\n");
}

TEST_F(LinkedDescriptionTest, InfectedArchiveIsStillRejected) {
  // A scanner exit code of 1 stands for a find. The link is removed before the scan, and that must
  // not hide the virus.
  tools.scan1Exit = 1;
  Receive("TEST.ZIP");
  CheckUploadedFile("TEST.ZIP", 2048);
  // The return value would not tell: a rejected upload gives CheckDone just as a filed one does.
  EXPECT_EQ(rejectReason, RejectVirus);
  EXPECT_TRUE(NothingFiled());
  EXPECT_THAT(s.host.output, Not(HasSubstr("SECRET")));
  EXPECT_EQ(s.ReadFile("C:\\SECRET\\PASSWD.TXT"), "root:SECRET-CONTENT\n");
}

}  // namespace
}  // namespace checktest
