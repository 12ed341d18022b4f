/*
 * Checks the status screen as it appears on a scripted host, row by row, in text and colour.
 * StatusRows builds the 23 expected rows, each a text pattern with its colour runs, and takes the
 * two scanner labels from the test. The tests draw the screen with default and with configured
 * labels, then recolour a single stage bar.
 */
#include "core/status_screen.h"

#include <gtest/gtest.h>

#include "core/check_config.h"
#include "core/expected_rows.h"
#include "host/scripted/scripted_host.h"

namespace {

using expected::Row;

class StatusScreenTest : public expected::ScreenTest {};

// The rows of the screen with the two scanner rows given.
std::vector<Row> StatusRows(const std::string& scanner1, const std::string& scanner2) {
  // A number in braces repeats the character before it, and "7F*39" stands for 39 cells in
  // attribute 7F. This right-hand part is 1 + 38 + 1 + 1 = 41 columns wide, matching its runs of
  // 39 and 2.
  const std::string diz = "│ {38}│ ";
  const std::string dizRuns = " 7F*39 78*2";
  // Only the runs are shared by the label rows, so the text stays empty. They add up to 35 + 3 +
  // 41 = 79 columns.
  const Row label = {"", "7F*35 78*3" + dizRuns};
  const Row bar = {" │ ■{31} │ {2}" + diz, "7F*3 72*32 78*3" + dizRuns};
  auto labelRow = [&](const std::string& text) {
    // The text has to fill the 32-column field itself, blanks included: "Repack Archive {18}" is
    // 14 + 18.
    return Row{" │ " + text + "│ {2}" + diz, label.runs};
  };
  return {
      {" ┌─{75}┐ ", "7F*77 78*2"},
      {" │  UP-SIEVE v2.10 {30}Upload Checker for PROBoard {2}│ ", "7F*4 71*73 78*2"},
      {" │ {75}│ ", "7F*2 71*75 78*2"},
      {" └─{75}┘ ", "7F*2 78*77"},
      {" ┌ Working on: ─┐ {5}┌ FileSize: ─┐ {2}┌─ FiLE_iD.DiZ: ─{23}┐ ",
       "7F*3 78*19 7F*2 78*14 7F*1 78*40"},
      {" │ {14}│ {5}│ {12}│ {2}" + diz, "7F*16 78*6 7F*13 78*3" + dizRuns},
      {" └─{14}┘ {5}└─{12}┘ {2}" + diz, "7F*2 78*20 7F*1 78*15" + dizRuns},
      {" {38}" + diz, "7F*38" + dizRuns},
      {" ┌ Checking types: ─{16}┐ {2}" + diz, "7F*3 78*35" + dizRuns},
      labelRow("Checking Archive Integrity {6}"),
      bar,
      labelRow(scanner1),
      bar,
      labelRow(scanner2),
      bar,
      labelRow("Repack Archive {18}"),
      bar,
      labelRow("Adding BBS Header {15}"),
      bar,
      {" └─{33}┘ {2}└─{38}┘ ", "7F*2 78*36 7F*13 78*28"},
      {" ┌ Result : ─{65}┐ ", "7F*3 78*9 7F*65 78*2"},
      {" │ {75}│ ", "7F*77 78*2"},
      {" └─{75}┘ ", "7F*2 78*77"},
  };
}

TEST_F(StatusScreenTest, EveryRowWithDefaultScannerLabels) {
  DrawStatusScreen();
  EXPECT_TRUE(expected::ScreenIs(
      host.screen, StatusRows("Vir Scan Pass  I {16}", "Vir Scan Pass II {16}"), 0x07));
  EXPECT_EQ(host.output.front(), '\x0C');
  EXPECT_EQ(host.output.back(), ' ') << "row 23 has no line end";
  ASSERT_EQ(host.pauses.size(), 1u);
  EXPECT_EQ(host.pauses[0], 3000u);
}

TEST_F(StatusScreenTest, ScannerVersionsFillTheirFields) {
  // Set before drawing, because the labels are read from checkConfig while the rows are built.
  checkConfig.scan1Vers = "F-PROT 2.31";
  checkConfig.scan2Vers = std::string(29, 'V');
  DrawStatusScreen();
  EXPECT_TRUE(expected::ScreenIs(host.screen, StatusRows("F-PROT 2.31 {21}", "V{29} {3}"), 0x07));
}

TEST_F(StatusScreenTest, StageBarIsRedrawnInItsAttribute) {
  DrawStatusScreen();
  // Row 13 is the bar below the first scanner label. The redraw covers columns 4 to 34, so the
  // blank in column 35 keeps attribute 72, and row 11 shows that the other bars are left alone.
  DrawStageBar(13, 0x7A);
  EXPECT_TRUE(expected::RowIs(host.screen, 13, " │ ■{31} │ {2}│ {38}│ ",
                              "7F*3 7A*31 72*1 78*3 7F*39 78*2", 0x07));
  EXPECT_TRUE(expected::RowIs(host.screen, 11, " │ ■{31} │ {2}│ {38}│ ",
                              "7F*3 72*32 78*3 7F*39 78*2", 0x07));
}

}  // namespace
