// The age check: packed dates as text, and the cut-off against the files
// directly in the test directory.
#include "check/age_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "check/pipeline_fixture.h"

namespace checktest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

TEST(FormatDosDateTest, DayMonthAndFourDigitYear) {
  struct {
    uint16_t date;
    const char* text;
  } cases[] = {
      {33, "01.01.1980"},
      {(14 << 9) | (3 << 5) | 15, "15.03.1994"},
      {(64 << 9) | (1 << 5) | 1, "01.01.2044"},  // bit 15 belongs to the year
      {0xFFFF, "31.15.2107"},
  };
  for (const auto& c : cases) EXPECT_STREQ(FormatDosDate(c.date), c.text) << c.date;
}

class AgeCheckTest : public PipelineTest {
 protected:
  void File(const std::string& name, int year, int month, int day) {
    s.WriteFile("C:\\UPTEST.1\\" + name, "data");
    SetDate("C:\\UPTEST.1\\" + name, year, month, day);
  }
};

TEST_F(AgeCheckTest, TheCutOffDayItselfIsNotTooOldTheDayBeforeIs) {
  File("NEW.EXE", 1995, 1, 1);
  EXPECT_FALSE(IsTooOld());
  File("OLD.EXE", 1994, 12, 31);
  EXPECT_TRUE(IsTooOld());
}

TEST_F(AgeCheckTest, OnlyFilesDirectlyInTheTestDirectoryCount) {
  s.MakeDirs("C:\\UPTEST.1\\SUB");
  File("SUB\\OLD.EXE", 1990, 1, 1);
  EXPECT_FALSE(IsTooOld());
}

TEST_F(AgeCheckTest, WithoutACutOffEveryFileIsTooOldAndAnEmptyDirectoryIsNot) {
  checkConfig.maxAge = 9999999;
  EXPECT_FALSE(IsTooOld());
  File("NEW.EXE", 2020, 5, 5);
  EXPECT_TRUE(IsTooOld());
}

// DOS finds no hidden or system file with a search for plain files; neither
// counts, with the debug log or without.
TEST_F(AgeCheckTest, HiddenAndSystemFilesDoNotCount) {
  for (bool debug : {false, true}) {
    checkConfig.debug = debug;
    File("HIDDEN.EXE", 1990, 1, 1);
    File("SYSTEM.EXE", 1990, 1, 1);
    ASSERT_EQ(dos::Current().SetAttributes("C:\\UPTEST.1\\HIDDEN.EXE", dos::kAttrHidden),
              dos::kErrNone);
    ASSERT_EQ(dos::Current().SetAttributes("C:\\UPTEST.1\\SYSTEM.EXE", dos::kAttrSystem),
              dos::kErrNone);
    File("NEW.EXE", 1995, 1, 1);
    EXPECT_FALSE(IsTooOld()) << debug;
    File("OLD.EXE", 1994, 12, 31);
    EXPECT_TRUE(IsTooOld()) << debug;
    ASSERT_EQ(dos::Current().Delete("C:\\UPTEST.1\\OLD.EXE"), dos::kErrNone);
  }
}

TEST_F(AgeCheckTest, DebugLinesNameEachFileUpToTheFirstTooOld) {
  checkConfig.debug = true;
  File("OLD.EXE", 1994, 12, 31);
  EXPECT_TRUE(IsTooOld());
  unsigned date = (14 << 9) | (12 << 5) | 31;
  EXPECT_THAT(s.LogTexts(),
              ElementsAre("OLD.EXE", "binary data (date)    = 31 12 1994",
                          "fileinfo              = " + std::to_string(date) + " 31.12.1994"));
}

// A received file that is gone by the time of the move (taken away under
// the run) cannot be renamed.
TEST_F(AgeCheckTest, FailedRenameIsLoggedWithItsErrorCode) {
  currentCheck.receivedName = "TEST.ZIP";
  s.host.AddKeys(" ");
  HandleTooOld();
  EXPECT_EQ(rejectReason, RejectTooOld);
  std::vector<std::string> log = s.LogTexts();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "renaming C:\\UPLOAD.1\\TEST.ZIP to C:\\FILES\\BAD\\TEST.ZIP failed");
  EXPECT_EQ(log[1].substr(0, 13), "error code = ");
  EXPECT_NE(log[1], "error code = 0");
}

// An older rejected upload of the same name stays; this one goes beside it.
TEST_F(AgeCheckTest, NameTakenInBadDirGoesBesideIt) {
  s.WriteFile("C:\\FILES\\BAD\\TEST.ZIP", "an older rejected upload");
  Receive("TEST.ZIP");
  currentCheck.receivedName = "TEST.ZIP";
  s.host.AddKeys(" ");
  HandleTooOld();
  EXPECT_EQ(s.ReadFile("C:\\FILES\\BAD\\TEST.ZIP"), "an older rejected upload");
  EXPECT_TRUE(s.Exists("C:\\FILES\\BAD\\TEST~1.ZIP"));
  EXPECT_THAT(
      s.LogTexts(),
      Contains("renaming C:\\UPLOAD.1\\TEST.ZIP to C:\\FILES\\BAD\\TEST~1.ZIP successfull"));
}

}  // namespace
}  // namespace checktest
