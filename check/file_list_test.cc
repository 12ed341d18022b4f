// File list entries: the layouts for the three description sources, and the
// one locked append to FILES.BBS or FILES.PVT.
#include "check/file_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "check/pipeline_fixture.h"

namespace checktest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

struct EntryCase {
  const char* what;
  const char* filedName;
  DescSource source;
  std::vector<std::string> lines;
  bool isPrivate;
  const char* dlc;
  char replaceBlank;
  uint8_t addUploader;
  const char* entry;
};

class ListEntryTest : public PipelineTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(ListEntryTest, Layout) {
  const EntryCase& c = GetParam();
  checkConfig.dlc = c.dlc;
  checkConfig.replaceBlank = c.replaceBlank;
  checkConfig.addUploader = c.addUploader;
  Description description{c.source, c.lines, c.isPrivate};
  EXPECT_EQ(BuildListEntry(c.filedName, description), c.entry);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ListEntryTest,
    ::testing::Values(EntryCase{"TwelveCharacterNameHasOneBlankBeforeTheCounter",
                                "ABCDEFGH.ZIP",
                                DescSource::Typed,
                                {"A tool"},
                                false,
                                "[00]",
                                ' ',
                                0,
                                "ABCDEFGH.ZIP [00] A tool\n"},
                      EntryCase{"ShortNameIsPaddedToThirteen",
                                "A.ZIP",
                                DescSource::Typed,
                                {"A tool"},
                                false,
                                "[00]",
                                ' ',
                                0,
                                "A.ZIP        [00] A tool\n"},
                      EntryCase{"EmptyCounter",
                                "A.ZIP",
                                DescSource::Typed,
                                {"A tool"},
                                false,
                                "",
                                ' ',
                                0,
                                "A.ZIP         A tool\n"},
                      EntryCase{"WorkFileLinesKeepTheirEndsAndGetReplaceBlank",
                                "A.ZIP",
                                DescSource::WorkFile,
                                {"First\n", " second\n", "third\n"},
                                false,
                                "[00]",
                                '.',
                                0,
                                "A.ZIP        [00] First\n +.second\n +third\n"},
                      EntryCase{"WorkFileLastLineWithoutLineEndGetsOne",
                                "A.ZIP",
                                DescSource::WorkFile,
                                {"First\n", "last"},
                                false,
                                "[00]",
                                ' ',
                                0,
                                "A.ZIP        [00] First\n +last\n"},
                      EntryCase{"EmptyWorkFileGivesNameAndCounterOnly",
                                "A.ZIP",
                                DescSource::WorkFile,
                                {},
                                false,
                                "[00]",
                                ' ',
                                0,
                                "A.ZIP        [00] \n"},
                      EntryCase{"WorkFileSlashStaysAsWritten",
                                "A.ZIP",
                                DescSource::WorkFile,
                                {"/x\n"},
                                false,
                                "[00]",
                                ' ',
                                0,
                                "A.ZIP        [00] /x\n"},
                      EntryCase{"PreEnteredGetsReplaceBlankButFirstLineDoesNot",
                                "A.ZIP",
                                DescSource::PreEntered,
                                {" one", " two"},
                                false,
                                "[00]",
                                '_',
                                0,
                                "A.ZIP        [00]  one\n +_two\n"},
                      EntryCase{"TypedContinuationKeepsItsBlank",
                                "A.ZIP",
                                DescSource::Typed,
                                {"one", " two", "three", "four"},
                                false,
                                "[00]",
                                '.',
                                0,
                                "A.ZIP        [00] one\n + two\n +three\n +four\n"},
                      EntryCase{"PrivateMarkerBecomesTheBlank",
                                "A.ZIP",
                                DescSource::Typed,
                                {"/secret", "b"},
                                true,
                                "[00]",
                                ' ',
                                1,
                                "A.ZIP        [00] secret\n +b\n +[Uploader : John Doe]\n"},
                      EntryCase{"SlashAloneGivesASingleBlank",
                                "A.ZIP",
                                DescSource::Typed,
                                {"/"},
                                true,
                                "[00]",
                                ' ',
                                0,
                                "A.ZIP        [00] \n"},
                      EntryCase{"UploaderAlias",
                                "A.ZIP",
                                DescSource::PreEntered,
                                {"x"},
                                false,
                                "[00]",
                                ' ',
                                2,
                                "A.ZIP        [00] x\n +[Uploader : JD]\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PipelineTest, EntriesAreAppendedWithDosLineEnds) {
  s.WriteFile("C:\\FILES\\NEW\\FILES.BBS", "OLD.ZIP      [00] Old\r\n");
  AppendListEntry("NEW.ZIP", Description{DescSource::Typed, {"New", "more"}, false});
  AppendListEntry("PVT.ZIP", Description{DescSource::Typed, {"/Mine"}, true});
  EXPECT_EQ(s.ReadFile("C:\\FILES\\NEW\\FILES.BBS"),
            "OLD.ZIP      [00] Old\r\nNEW.ZIP      [00] New\r\n +more\r\n");
  EXPECT_EQ(s.ReadFile("C:\\FILES\\NEW\\FILES.PVT"), "PVT.ZIP      [00] Mine\r\n");
}

TEST_F(PipelineTest, ListThatCannotBeOpenedIsRetriedThenLogged) {
  checkConfig.moveDir = "C:\\MISSING\\";
  AppendListEntry("NEW.ZIP", Description{DescSource::Typed, {"New", "more"}, false});
  EXPECT_THAT(s.host.pauses, ElementsAre(1000, 1000, 1000, 1000, 1000));
  EXPECT_THAT(s.LogTexts(), Contains("cannot write to C:\\MISSING\\FILES.BBS : "
                                     "NEW.ZIP      [00] New| +more|"));
}

}  // namespace
}  // namespace checktest
