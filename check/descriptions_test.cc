// Descriptions: the copy of the archive's description file with its box on
// the status screen, the choice of the source, and the typing dialogue.
#include "check/descriptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "check/file_list.h"
#include "check/pipeline_fixture.h"
#include "core/catalogue.h"

namespace checktest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class DescriptionTest : public PipelineTest {
 protected:
  // Screen columns count from 1 and string positions from 0, so the box that starts at column 41
  // is read from 40, 35 characters wide.
  std::string BoxRow(int row) const { return s.host.screen.RowText(row).substr(40, 35); }
};

TEST_F(DescriptionTest, TwentyLinesShowFourteenAndAllReachTheWorkFile) {
  std::string diz;
  for (int i = 1; i <= 20; ++i) diz += "Line " + std::to_string(i) + "\r\n";
  s.WriteFile("C:\\UPTEST.1\\FILE_ID.DIZ", diz);
  ExtractDescFile();
  EXPECT_EQ(descWorkFilePath, "DIZ__1\\DIZ.SIV");
  // In the pipeline the background work makes this call while the pack program runs; here the test
  // makes it.
  WriteWorkFile();
  // In memory the lines end in LF; on disk the work file has CR LF again, hence the match with the
  // original text.
  EXPECT_EQ(s.ReadFile("C:\\UPSIEVE\\DIZ__1\\DIZ.SIV"), diz);
  for (int row = 6; row <= 19; ++row) {
    std::string expected = "Line " + std::to_string(row - 5) + " ";
    EXPECT_EQ(BoxRow(row).substr(0, expected.size()), expected);
    EXPECT_EQ(s.host.screen.At(41, row).attr, 0x78);
  }
  EXPECT_THAT(s.host.screen.Text(), Not(HasSubstr("Line 15")));

  Description description = TakeDescription("TEST.ZIP");
  EXPECT_EQ(description.source, DescSource::WorkFile);
  EXPECT_EQ(description.lines.size(), 20u);
  EXPECT_EQ(description.lines[19], "Line 20\n");
  // Taking the description uses the work file up: file, directory and path are all gone
  // afterwards.
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\DIZ__1"));
  EXPECT_TRUE(descWorkFilePath.empty());
}

// The work file is written when its lines are first wanted: a description
// taken reads them through it; a rejected upload's lines never reach the
// disk.
TEST_F(DescriptionTest, TheWorkFileIsWrittenBeforeItIsReadAndNotForARejection) {
  s.WriteFile("C:\\UPTEST.1\\FILE_ID.DIZ", "One\r\nTwo\r\n");
  ExtractDescFile();
  // ExtractDescFile only holds the lines in memory and marks them as pending.
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\DIZ__1"));
  Description description = TakeDescription("TEST.ZIP");
  EXPECT_EQ(description.source, DescSource::WorkFile);
  EXPECT_EQ(description.lines, (std::vector<std::string>{"One\n", "Two\n"}));

  // The description file is still in the test directory, so a second upload can be played with it.
  ExtractDescFile();
  DiscardWorkFile();
  EXPECT_TRUE(descWorkFilePath.empty());
  // DiscardWorkFile has cleared the pending mark, so this late call must write nothing.
  WriteWorkFile();
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\DIZ__1"));
}

TEST_F(DescriptionTest, LongLinesAreCutOnTheScreenOnly) {
  std::string longLine(300, 'a');
  // Marks the start of the line; in a row of equal letters a shifted text would go unnoticed.
  longLine[0] = 'B';
  s.WriteFile("C:\\UPTEST.1\\FILE_ID.DIZ", longLine + "\n");
  ExtractDescFile();
  EXPECT_EQ(BoxRow(6), longLine.substr(0, 35));
  // The box covers columns 41 to 75, so 76 is the first one beyond it.
  EXPECT_EQ(s.host.screen.At(76, 6).ch, ' ');
  Description description = TakeDescription("TEST.ZIP");
  // A read gives at most 254 characters; the rest comes as the next line.
  ASSERT_EQ(description.lines.size(), 2u);
  // The 301 bytes are split into 254 and 47, the second part being 46 letters and the line end.
  EXPECT_EQ(description.lines[0], longLine.substr(0, 254));
  EXPECT_EQ(description.lines[1], longLine.substr(254) + "\n");
}

TEST_F(DescriptionTest, FirstListedDescriptionFileWins) {
  // The order of this list decides, not the order in which the files were written: FindDescFile
  // returns at the first entry it finds.
  checkConfig.descFile = {"DESC.SDI", "FILE_ID.DIZ"};
  s.WriteFile("C:\\UPTEST.1\\FILE_ID.DIZ", "from diz\n");
  s.WriteFile("C:\\UPTEST.1\\DESC.SDI", "from sdi\n");
  ExtractDescFile();
  EXPECT_THAT(TakeDescription("TEST.ZIP").lines, ElementsAre("from sdi\n"));
}

TEST_F(DescriptionTest, UnreadableDescriptionFileLeavesItToTheNextSource) {
  s.WriteFile("C:\\ELSEWHERE.TXT", "not ours\n");
  // A link stands in for a file that cannot be read. ExtractDescFile returns before it sets the
  // path, and an empty path sends FoundDescription straight to the pre-entered record.
  std::filesystem::create_symlink(HostPath("C:\\ELSEWHERE.TXT"),
                                  HostPath("C:\\UPTEST.1") + "/FILE_ID.DIZ");
  AddPreDescription("TEST.ZIP", {"Entered before"});
  ExtractDescFile();
  EXPECT_TRUE(descWorkFilePath.empty());
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\DIZ__1"));
  Description description = TakeDescription("TEST.ZIP");
  EXPECT_EQ(description.source, DescSource::PreEntered);
  EXPECT_THAT(description.lines, ElementsAre("Entered before"));
}

TEST_F(DescriptionTest, ArchiveDescriptionWinsOverAPreEnteredOne) {
  AddPreDescription("TEST.ZIP", {"Entered before"});
  s.WriteFile("C:\\UPTEST.1\\FILE_ID.DIZ", "from the archive\n");
  ExtractDescFile();
  Description description = TakeDescription("TEST.ZIP");
  EXPECT_EQ(description.source, DescSource::WorkFile);
  EXPECT_THAT(description.lines, ElementsAre("from the archive\n"));
}

TEST_F(DescriptionTest, PreEnteredDescriptionIsFoundOnlyUnderTheFiledName) {
  // The only record has another extension than the filed name, so it is no match and the caller is
  // asked.
  AddPreDescription("TEST.ARJ", {"old name"});
  s.host.AddLine("typed");
  s.host.AddLine("");
  Description description = TakeDescription("TEST.ZIP");
  EXPECT_EQ(description.source, DescSource::Typed);
  EXPECT_THAT(description.lines, ElementsAre("typed"));
}

TEST_F(DescriptionTest, TypingDialogue) {
  s.host.AddLine("");
  // A lone "/" is not empty, so it passes as the first line and makes the description private. The
  // slash stays in the lines here.
  s.host.AddLine("/");
  s.host.AddLine("two");
  s.host.AddLine("three");
  s.host.AddLine("four");
  s.host.AddLine("never asked");
  Description description = TakeDescription("TEST.ZIP");
  EXPECT_TRUE(description.isPrivate);
  EXPECT_THAT(description.lines, ElementsAre("/", "two", "three", "four"));
  // One refused empty line and the four accepted ones; at four lines the loop ends without asking
  // again.
  EXPECT_EQ(s.host.inputs.size(), 5u);
  // The six line ends at the close are two from the notice, one after the accepted first line and
  // one after each of the three further lines.
  EXPECT_EQ(s.host.output, std::string("\f") + MSG_NO_DIZ + ", " + MSG_ENTER_DESCRIPTION +
                               "\n\n\n" + MSG_ENTER_DESCRIPTION + " " + MSG_FOR +
                               " TEST.ZIP . max. " + MSG_FOUR_LINES + "\n" + MSG_PRIVATE_HINT +
                               "\n" + MSG_WITH_A + " '/'\n" + MSG_FINISH_DESCRIPTION + "\n\n\n" +
                               MSG_ONE_LINE_MINIMUM + "\n\n\n\n\n\n");
}

TEST_F(DescriptionTest, OneLineThenAnEmptyLine) {
  s.host.AddLine("only");
  s.host.AddLine("");
  Description description = TakeDescription("TEST.ZIP");
  EXPECT_FALSE(description.isPrivate);
  EXPECT_THAT(description.lines, ElementsAre("only"));
}

TEST_F(DescriptionTest, DiscardedWorkFileIsNotUsedForTheNextUpload) {
  s.WriteFile("C:\\UPTEST.1\\FILE_ID.DIZ", "first upload\n");
  ExtractDescFile();
  // The first upload's file is still in the test directory, but TakeDescription goes by the work
  // file's path, which is now empty, and so turns to the caller.
  DiscardWorkFile();
  EXPECT_FALSE(s.Exists("C:\\UPSIEVE\\DIZ__1"));
  s.host.AddLine("second");
  s.host.AddLine("");
  EXPECT_THAT(TakeDescription("NEXT.ZIP").lines, ElementsAre("second"));
}

// What FILES.BBS holds is text: every line an entry's first line or a
// continuation line, no control byte but the CR LF ends, nothing after Ctrl-Z,
// and no more of a huge description file than its first 64 KiB.
TEST_F(DescriptionTest, HostileDescriptionFilesReachTheListAsText) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) {
    // Ctrl-Z, CR and LF are left out because they would end the text or a line; they are placed by
    // hand below.
    if (byte != 0x1A && byte != '\r' && byte != '\n') every += static_cast<char>(byte);
  }
  // The bare CR before FAKE.ZIP is the forgery: a screen would show what follows as an entry of
  // its own. It must come out as a continuation line instead.
  std::string hostile = "Tool\x1B[2J\x1B]0;owned\x07\r\nNext\rFAKE.ZIP     [00] forged entry\r\n" +
                        every.substr(0, 200) + "\r\n" + every.substr(200) + "\x1A" +
                        "AFTER THE END\r\n";
  std::string huge;
  while (huge.size() < 20 * 1024 * 1024) huge += "A line of a huge description\r\n";
  struct Case {
    const char* name;
    std::string diz;
  } cases[] = {{"every byte, escapes, bare CR, Ctrl-Z", hostile}, {"20 MB", huge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // AppendListEntry adds to an existing list, so the entry of the case before has to go first.
    std::filesystem::remove(HostPath("C:\\FILES\\NEW\\FILES.BBS"));
    s.WriteFile("C:\\UPTEST.1\\FILE_ID.DIZ", c.diz);
    ExtractDescFile();
    AppendListEntry("TEST.ZIP", TakeDescription("TEST.ZIP"));
    std::string list = s.ReadFile("C:\\FILES\\NEW\\FILES.BBS");
    // 64 KiB hold about 2,185 lines of 30 bytes. With the two bytes " +" added to each, that makes
    // about 69,900, just below the limit of 71,680.
    EXPECT_LT(list.size(), 70u * 1024);
    EXPECT_EQ(list.find("AFTER THE END"), std::string::npos);
    EXPECT_EQ(list.find("\nFAKE.ZIP"), std::string::npos);
    for (size_t i = 0; i < list.size(); ++i) {
      unsigned char byte = static_cast<unsigned char>(list[i]);
      // CR and LF count only as a pair; either one alone fails the assertion below.
      bool lineEnd = (byte == '\r' && i + 1 < list.size() && list[i + 1] == '\n') ||
                     (byte == '\n' && i > 0 && list[i - 1] == '\r');
      ASSERT_TRUE(lineEnd || (byte >= 0x20 && byte != 0x7F)) << "byte " << int{byte} << " at " << i;
      // The last LF has nothing after it and so needs no continuation mark.
      if (byte == '\n' && i + 1 < list.size()) {
        ASSERT_EQ(list.compare(i + 1, 2, " +"), 0) << i;
      }
    }
    // rfind from position 0 can match only at the start, so this tests how the list begins.
    EXPECT_EQ(list.rfind("TEST.ZIP     [00] ", 0), 0u);
  }
  EXPECT_THAT(s.ReadFile("C:\\FILES\\NEW\\FILES.BBS"), Not(HasSubstr("\x1B")));
}

TEST_F(DescriptionTest, TypedAndPreEnteredLinesAreTextToo) {
  // The second line is cut at its bare CR, leaving "two". The third is empty once its control
  // bytes are dropped and is not listed.
  AddPreDescription("PRE.ZIP", {"\x1B[2JPre\x07 entered", "two\rFAKE.ZIP [00] x", "\x01\x02"});
  AppendListEntry("PRE.ZIP", TakeDescription("PRE.ZIP"));
  // The Ctrl-Z cuts off " gone", while the backspace is dropped from the middle of the line.
  s.host.AddLine("\x1B[31mTyped\x08 line\x1A gone");
  s.host.AddLine("");
  AppendListEntry("TYPED.ZIP", TakeDescription("TYPED.ZIP"));
  EXPECT_EQ(s.ReadFile("C:\\FILES\\NEW\\FILES.BBS"),
            "PRE.ZIP      [00] [2JPre entered\r\n"
            " +two\r\n"
            "TYPED.ZIP    [00] [31mTyped line\r\n");
}

}  // namespace
}  // namespace checktest
