/*
 * Checks the texts of whichever edition is linked into the test, and how PrintInColor puts them on
 * the screen. German() reads the edition from kEdition and so chooses the expected values;
 * kEntries holds the lengths for both editions, and the length and character tests walk through
 * it. The layout tests then add those texts to the fixed parts of the box rows, so a translation
 * that would shift an edge or a bracket fails here. The last tests print through a scripted host
 * and look at its output and screen cells.
 */
#include "core/catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/scripted/scripted_host.h"

namespace {

// Any edition other than "de" is held to the English values.
bool German() { return std::strcmp(kEdition, "de") == 0; }

// Twelve names of three characters without separators: the third month takes characters 6 to 8, so
// a single name of another length would shift all those after it.
TEST(Catalogue, MonthsHoldTwelveAbbreviations) { EXPECT_EQ(std::strlen(MSG_MONTHS), 36u); }

TEST(Catalogue, MonthsBelongToTheEdition) {
  // The German March is written Mae, which keeps the string in ASCII and at three characters.
  EXPECT_STREQ(MSG_MONTHS, German() ? "JanFebMaeAprMaiJunJulAugSepOktNovDez"
                                    : "JanFebMarAprMayJunJulAugSepOctNovDec");
}

// Every text with its length in the English and in the German edition.
struct Entry {
  // Used only to name the text in a failure message.
  const char* id;
  const char* text;
  // One build can check only one of the two lengths, so both editions have to be built and tested
  // to cover the table.
  size_t english, german;
};
// This table is written by hand and not generated from UPSIEVE_CATALOGUE: a new text is checked
// only once it has a line here, and a reworded one needs its length changed.
const Entry kEntries[] = {
    {"MSG_INDEX_IN_USE", MSG_INDEX_IN_USE, 30, 30},
    {"MSG_INDEX_OPEN_FAILED", MSG_INDEX_OPEN_FAILED, 27, 33},
    {"MSG_INDEX_UPDATING", MSG_INDEX_UPDATING, 46, 49},
    {"MSG_INFORM_SYSOP", MSG_INFORM_SYSOP, 19, 23},
    {"MSG_DONE", MSG_DONE, 5, 7},
    {"MSG_ALREADY_HERE", MSG_ALREADY_HERE, 15, 19},
    {"MSG_DIZ_CHOICE_1", MSG_DIZ_CHOICE_1, 34, 21},
    {"MSG_DIZ_CHOICE_2", MSG_DIZ_CHOICE_2, 23, 43},
    {"MSG_TEXT_GENERATED", MSG_TEXT_GENERATED, 27, 27},
    {"MSG_NEW_UPLOAD", MSG_NEW_UPLOAD, 10, 12},
    {"MSG_HELLO", MSG_HELLO, 5, 5},
    {"MSG_GLAD_TO_APPEND", MSG_GLAD_TO_APPEND, 14, 20},
    {"MSG_TO_MY_FILEBASE", MSG_TO_MY_FILEBASE, 19, 27},
    {"MSG_MANY_THANKS", MSG_MANY_THANKS, 11, 11},
    {"MSG_THANKS_FOR_UPLOAD", MSG_THANKS_FOR_UPLOAD, 22, 21},
    {"MSG_GENERATED_BY", MSG_GENERATED_BY, 21, 22},
    {"MSG_IS_DUPE", MSG_IS_DUPE, 25, 28},
    {"MSG_DUPE_ADVICE_1", MSG_DUPE_ADVICE_1, 74, 71},
    {"MSG_DUPE_ADVICE_2", MSG_DUPE_ADVICE_2, 45, 62},
    {"MSG_PRESS_ANY_KEY", MSG_PRESS_ANY_KEY, 13, 16},
    {"MSG_WAIT", MSG_WAIT, 7, 8},
    {"MSG_UPDATING_STATISTICS", MSG_UPDATING_STATISTICS, 25, 29},
    {"MSG_CANNOT_DECOMPRESS", MSG_CANNOT_DECOMPRESS, 35, 42},
    {"MSG_VIRUS", MSG_VIRUS, 31, 35},
    {"MSG_TOO_OLD", MSG_TOO_OLD, 38, 45},
    {"MSG_NO_DIZ", MSG_NO_DIZ, 20, 26},
    {"MSG_ENTER_DESCRIPTION", MSG_ENTER_DESCRIPTION, 26, 31},
    {"MSG_FOR", MSG_FOR, 3, 4},
    {"MSG_FOUR_LINES", MSG_FOUR_LINES, 7, 8},
    {"MSG_PRIVATE_HINT", MSG_PRIVATE_HINT, 66, 69},
    {"MSG_WITH_A", MSG_WITH_A, 6, 9},
    {"MSG_FINISH_DESCRIPTION", MSG_FINISH_DESCRIPTION, 64, 74},
    {"MSG_ONE_LINE_MINIMUM", MSG_ONE_LINE_MINIMUM, 47, 37},
    {"MSG_WRONG_CFG_VERSION", MSG_WRONG_CFG_VERSION, 25, 29},
    {"MSG_TO_CONTINUE", MSG_TO_CONTINUE, 11, 17},
    {"MSG_LAST_UPLOAD_INCOMPLETE", MSG_LAST_UPLOAD_INCOMPLETE, 54, 54},
    {"MSG_WOULD_YOU", MSG_WOULD_YOU, 9, 9},
    {"MSG_CHOICE_CONTINUE", MSG_CHOICE_CONTINUE, 18, 18},
    {"MSG_CHOICE_CHECK_ONLY", MSG_CHOICE_CHECK_ONLY, 30, 30},
    {"MSG_CHOICE_DELETE", MSG_CHOICE_DELETE, 32, 32},
    {"MSG_YOUR_CHOICE", MSG_YOUR_CHOICE, 11, 10},
    {"MSG_PROTOCOL_SELECTION", MSG_PROTOCOL_SELECTION, 18, 18},
    {"MSG_QUIT_WITHOUT_CHOICE", MSG_QUIT_WITHOUT_CHOICE, 19, 19},
    {"MSG_PREENTRY_INTRO_1", MSG_PREENTRY_INTRO_1, 71, 71},
    {"MSG_PREENTRY_INTRO_2", MSG_PREENTRY_INTRO_2, 42, 42},
    {"MSG_PREENTRY_INTRO_3", MSG_PREENTRY_INTRO_3, 65, 65},
    {"MSG_ASK_ENTER_NAMES", MSG_ASK_ENTER_NAMES, 40, 36},
    {"MSG_FILE_NAME", MSG_FILE_NAME, 12, 12},
    {"MSG_READY_TO_START", MSG_READY_TO_START, 33, 46},
    {"MSG_ASK_TERMINATE", MSG_ASK_TERMINATE, 36, 39},
    {"MSG_LETS_GO", MSG_LETS_GO, 15, 28},
    {"MSG_CHECKING_UPLOADS", MSG_CHECKING_UPLOADS, 39, 38},
    {"MSG_PRESS", MSG_PRESS, 5, 7},
    {"MSG_TO_TERMINATE_OR", MSG_TO_TERMINATE_OR, 20, 18},
    {"MSG_TERMINATING_CALL", MSG_TERMINATING_CALL, 16, 21},
    {"MSG_NODE_BUSY", MSG_NODE_BUSY, 69, 69},
    {"MSG_DISK_FULL", MSG_DISK_FULL, 65, 76},
};

TEST(Catalogue, EveryTextHasTheLengthOfItsEdition) {
  for (const Entry& e : kEntries) {
    // strlen counts bytes. They equal screen columns because the next test allows printable ASCII
    // only.
    EXPECT_EQ(std::strlen(e.text), German() ? e.german : e.english) << e.id << ": " << e.text;
  }
}

TEST(Catalogue, TextsArePrintableAsciiWithoutLineEndsOrColours) {
  for (const Entry& e : kEntries) {
    for (const char* p = e.text; *p; ++p) {
      // The range is 0x20 to 0x7E. Line feeds and control codes lie below it, and bytes from 0x80
      // up fail whether char is signed or not, so an umlaut in the German texts fails too.
      EXPECT_TRUE(*p >= 0x20 && *p < 0x7F) << e.id;
    }
  }
}

// The box rows that carry catalogue texts: the fixed parts of each row and
// the text between them make 79 columns in either edition.
TEST(Catalogue, BoxRowsAreSeventyNineColumnsWide) {
  // `fixed` adds up the columns of a row that do not come from `text`. For the last upload row
  // that is 2 + 11 + 10 + 2 = 25, and the text of 54 makes 79. Apart from MSG_WOULD_YOU the sums
  // are the same in both editions, so these texts need equal lengths in English and German.
  struct Row {
    const char* what;
    size_t fixed;
    const char* text;
  } rows[] = {
      {"recovery: last upload", 2 + 11 + 10 + 2, MSG_LAST_UPLOAD_INCOMPLETE},
      {"recovery: continue", 2 + 1 + 8 + std::strlen(MSG_WOULD_YOU) + 3 + 2 + 35 + 1,
       MSG_CHOICE_CONTINUE},
      {"recovery: check only", 2 + 18 + 3 + 2 + 23 + 1, MSG_CHOICE_CHECK_ONLY},
      {"recovery: delete", 2 + 18 + 3 + 2 + 21 + 1, MSG_CHOICE_DELETE},
      {"protocol heading", 1 + 28 + 31 + 1, MSG_PROTOCOL_SELECTION},
      {"protocol quit", 1 + 24 + 8 + 1 + 25 + 1, MSG_QUIT_WITHOUT_CHOICE},
      {"pre-entry 1", 1 + 3 + 3 + 1, MSG_PREENTRY_INTRO_1},
      {"pre-entry 2", 2 + 2 + 26 + 6 + 1, MSG_PREENTRY_INTRO_2},
      {"pre-entry 3", 2 + 2 + 9 + 1, MSG_PREENTRY_INTRO_3},
  };
  for (const Row& row : rows) EXPECT_EQ(row.fixed + std::strlen(row.text), 79u) << row.what;
}

TEST(Catalogue, WouldYouKeepsTheMenuBracketsInColumnTwentyOne) {
  // "│ " and " %s        " come before the first "(".
  EXPECT_EQ(2 + 1 + std::strlen(MSG_WOULD_YOU) + 8 + 1, 21u);
}

class PrintInColorTest : public ::testing::Test {
 protected:
  // PrintInColor takes no host as an argument, so the scripted one has to be bound before each
  // test. GoogleTest builds a new fixture for every test, so output and screen start afresh.
  void SetUp() override { host.Bind(); }
  scripted::ScriptedHost host;
};

TEST_F(PrintInColorTest, PrintsTheTextLiterallyInTheColour) {
  // The percent signs would be taken for conversions if the text were used as a format string, and
  // there are no arguments to fill them.
  PrintInColor(0x71, "100% sure %s %d");
  EXPECT_EQ(host.output, "100% sure %s %d");
  EXPECT_EQ(host.screen.At(1, 1).attr, 0x71);
  // The text is 15 characters long, so cells 1 and 15 are its first and last.
  EXPECT_EQ(host.screen.At(15, 1).attr, 0x71);
  EXPECT_EQ(host.screen.Attribute(), 0x71);  // the colour stays set
}

TEST_F(PrintInColorTest, EmptyTextOnlySetsTheColour) {
  PrintInColor(0x0F, "");
  // Empty text still has to change the colour, but it prints nothing and leaves the cursor in the
  // first column.
  EXPECT_EQ(host.output, "");
  EXPECT_EQ(host.screen.Attribute(), 0x0F);
  EXPECT_EQ(host.screen.CursorColumn(), 1);
}

}  // namespace
