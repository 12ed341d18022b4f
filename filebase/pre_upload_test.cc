/*
 * Checks what PreEnterFile shows and stores, and what FindPreDescription reads back. Typed lines
 * are queued in the scripted host, PreEnterFile takes them one by one, and the tests then compare
 * the screen output, the lines left in the queue and the bytes of SIV_DESC. The expected bytes
 * come from a layout written out here, not from the module's encoder, so a change of the disk
 * format makes the comparisons fail. The lookup tests go the other way and put such bytes on the
 * disk first.
 */
#include "filebase/pre_upload.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/catalogue.h"
#include "filebase/filebase_fixture.h"

namespace filebase_test {
namespace {

using ::testing::Contains;

class PreEnterTest : public FileBaseTest {
 protected:
  void SetUp() override {
    FileBaseTest::SetUp();
    // TEST.ZIP is the name used for the refusal; the other names the tests enter must stay out of
    // the index to reach the prompt.
    WriteIndex({{"TEST.ZIP", 1}});
  }
  // Ends with the line end after the second choice line. Whatever PreEnterFile prints beyond that
  // is line ends only, which the tests add themselves.
  std::string Prompt(const std::string& name) const {
    return std::string("\x07") + MSG_ENTER_DESCRIPTION + " " + MSG_FOR + " \x03" + name + " \x07" +
           MSG_DIZ_CHOICE_1 + "\n" + MSG_DIZ_CHOICE_2 + "\n";
  }
  std::string Stored() const { return scenario.ReadFile("C:\\PB\\SIV_DESC.1"); }
  void AddLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) scenario.host.AddLine(line);
  }
};

// The 177 bytes of a record: each field NUL-terminated and filled with zeros.
std::string RecordBytes(const std::string& name, const std::vector<std::string>& lines) {
  // The sizes are plain numbers instead of kPreDescRecordSize, so that the test does not follow a
  // change of the constant.
  std::string bytes(177, '\0');
  bytes.replace(0, name.size(), name);
  // Replaces as many bytes as it inserts, so the record keeps its 177 bytes and the zeros behind
  // each text stay. A line must fit its field of 41 bytes, or it would run into the next one.
  for (size_t i = 0; i < lines.size(); ++i) bytes.replace(13 + 41 * i, lines[i].size(), lines[i]);
  return bytes;
}

struct DescCase {
  const char* what;
  std::vector<std::string> typed;   // the lines the caller types
  std::vector<std::string> stored;  // the lines of the record, none stored when empty
  // One for each line read, the empty one included, and one at the end; a fourth line that is not
  // empty adds another. One line and an Enter give 2 + 1 = 3, four lines give 4 + 1 + 1 = 6.
  int lineEnds;                     // line ends shown after the prompt
  size_t unread;                    // typed lines never asked for
};

// Must stand before kDescCases, whose initializer copies it: globals of one file are initialized
// in the order of their definition.
const std::string k40(40, 'x');

const DescCase kDescCases[] = {
    {"Enter on the first line stores nothing", {""}, {}, 2, 0},
    {"one line", {"Great tool", ""}, {"Great tool"}, 3, 0},
    {"two lines, then an empty third", {"one", "two", ""}, {"one", "two"}, 4, 0},
    {"three lines", {"one", "two", "three", ""}, {"one", "two", "three"}, 5, 0},
    {"four lines and no fifth prompt",
     {"one", "two", "three", "four", "five"},
     {"one", "two", "three", "four"},
     6,
     1},
    {"a line holds at most 40 characters", {k40 + "tail", ""}, {k40}, 3, 0},
};

class PreEnterCases : public PreEnterTest, public ::testing::WithParamInterface<DescCase> {};

TEST_P(PreEnterCases, StoresWhatWasTyped) {
  const DescCase& c = GetParam();
  AddLines(c.typed);
  EXPECT_EQ(PreEnterFile("NEW.ZIP"), 0);
  EXPECT_EQ(Output(), Prompt("NEW.ZIP") + std::string(c.lineEnds, '\n'));
  // The queue shows how often the caller was asked: with five lines typed, the fifth must still be
  // there after the fourth was taken.
  EXPECT_EQ(scenario.host.lines_.size(), c.unread);
  if (c.stored.empty()) {
    // An empty first line returns before the append, so the file must not even be created.
    EXPECT_FALSE(scenario.Exists("C:\\PB\\SIV_DESC.1"));
  } else {
    EXPECT_EQ(Stored(), RecordBytes("NEW.ZIP", c.stored));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PreEnterCases, ::testing::ValuesIn(kDescCases),
                         [](const ::testing::TestParamInfo<DescCase>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the index is used instead of the `what` text with its
                           // blanks.
                           return "Case" + std::to_string(info.index);
                         });

TEST_F(PreEnterTest, RefusesANameTheIndexHolds) {
  AddLines({"never read"});
  EXPECT_EQ(PreEnterFile("TEST.ZIP"), 1);
  EXPECT_EQ(Output(), std::string("\x01TEST.ZIP ") + MSG_ALREADY_HERE + "\x07\n\n");
  // The queued line is still there, so the name was refused before any description was asked for.
  EXPECT_EQ(scenario.host.lines_.size(), 1u);
  EXPECT_FALSE(scenario.Exists("C:\\PB\\SIV_DESC.1"));
}

TEST_F(PreEnterTest, StoresEveryDescribedFileOfARun) {
  for (int i = 0; i < 35; ++i) {
    AddLines({"file " + std::to_string(i), ""});
    PreEnterFile("FILE" + std::to_string(i) + ".ZIP");
  }
  // Each call appends one whole record, 35 * 177 = 6195 bytes in all, and the lookup below has to
  // pass 34 records to reach the last.
  EXPECT_EQ(Stored().size(), 35u * 177u);
  auto last = FindPreDescription(PreDescPath(), "FILE34.ZIP");
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->lines[0], "file 34");
}

TEST_F(PreEnterTest, AppendsToTheFileOfStartUp) {
  // A path set here takes precedence in PreDescPath over the one built from directory and node.
  // The old record must stay in front of the new one.
  runState.descFilePath = "C:\\PB\\SIV_DESC.1";
  scenario.WriteFile(runState.descFilePath, RecordBytes("OLD.ZIP", {"old"}));
  AddLines({"new", ""});
  PreEnterFile("NEW.ZIP");
  EXPECT_EQ(Stored(), RecordBytes("OLD.ZIP", {"old"}) + RecordBytes("NEW.ZIP", {"new"}));
}

TEST_F(PreEnterTest, UnwritableFileGetsADebugLine) {
  // A directory in the place of the file makes the open for appending fail. The caller sees the
  // same three line ends as after a stored line and the result is still 0; only the debug log
  // tells of the loss.
  scenario.MakeDirs("C:\\PB\\SIV_DESC.1");
  AddLines({"lost", ""});
  EXPECT_EQ(PreEnterFile("NEW.ZIP"), 0);
  EXPECT_EQ(Output(), Prompt("NEW.ZIP") + "\n\n\n");
  EXPECT_THAT(scenario.LogTexts(),
              Contains("cannot append to C:\\PB\\SIV_DESC.1, description of NEW.ZIP not stored"));
}

TEST_F(PreEnterTest, PathFollowsTheSystemDirectoryAndNode) {
  runState.node = "12";
  EXPECT_EQ(PreDescPath(), "C:\\PB\\SIV_DESC.12");
}

using PreDescriptionLookup = FileBaseTest;

TEST_F(PreDescriptionLookup, TakesTheFirstExactMatch) {
  // The last six bytes are no full record, so the search ends there without a match, even for the
  // name BROKEN. The two records of TEST.ZIP show that the earlier one wins, while test.zip and
  // TEST show that case and full length count.
  scenario.WriteFile("C:\\PB\\SIV_DESC.1", RecordBytes("TEST.ARJ", {"arj"}) +
                                               RecordBytes("TEST.ZIP", {"first", "2"}) +
                                               RecordBytes("TEST.ZIP", {"second"}) + "BROKEN");
  struct Case {
    const char* name;
    const char* line1;  // nullptr: none found
  } cases[] = {
      {"TEST.ZIP", "first"}, {"TEST.ARJ", "arj"}, {"test.zip", nullptr},
      {"TEST", nullptr},     {"BROKEN", nullptr},
  };
  for (const Case& c : cases) {
    auto found = FindPreDescription("C:\\PB\\SIV_DESC.1", c.name);
    ASSERT_EQ(found.has_value(), c.line1 != nullptr) << c.name;
    if (found) {
      EXPECT_EQ(found->lines[0], c.line1) << c.name;
    }
  }
  auto record = FindPreDescription("C:\\PB\\SIV_DESC.1", "TEST.ZIP");
  EXPECT_EQ(record->lines[1], "2");
  // A field left all zeros decodes to an empty string.
  EXPECT_EQ(record->lines[2], "");
  EXPECT_FALSE(FindPreDescription("C:\\PB\\SIV_DESC.9", "TEST.ZIP").has_value());
}

}  // namespace
}  // namespace filebase_test
