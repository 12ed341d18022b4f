/*
 * Checks the recovery menu on a scripted host: first the drawn screen, row by row with its
 * colours, then the run mode that a queue of keys leads to. The keys must be queued before
 * ShowRecoveryMenu is called, since it goes on reading until it gets one it accepts. Afterwards
 * the tests read the screen, the raw output, the global runState and the keys still queued.
 */
#include <gtest/gtest.h>

#include "core/expected_rows.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/scripted/scripted_host.h"
#include "run/busy_marker.h"

namespace {

using expected::English;
using expected::Row;

class RecoveryMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModuleState();
    host.Bind();
  }
  scripted::ScriptedHost host;
};

TEST_F(RecoveryMenuTest, ScreenRowByRowInBothEditions) {
  // The menu returns only after a valid key; C serves here just to end it.
  host.AddKeys("C");
  ShowRecoveryMenu();
  // In the text {n} repeats the character before it, and in the colours *n counts cells: 1 + 77 +
  // 1 = 79 cells match 78 + 1.
  std::vector<Row> rows = {
      {"┌─{77}┐", "7F*78 78*1"},
      {"│ {5}SIV v2.10 {4}PROBoard Upload Checker {36}│", "7F*4 71*73 78*2"},
      {"├─{77}┤", "7F*1 78*78"},
      {English() ? "│ {12}Your last upload is incomplete (maybe Carrier lost ? ) {11}│"
                 : "│ {12}Dein letztes Upload wurde abgebrochen (Carrier lost ?) {11}│",
       "7F*2 7C*75 78*2"},
      {"│ {77}│", "7F*78 78*1"},
      {English() ? "│  Would you {8}(C) continue uploading {36}│"
                 : "│  Willst Du {8}(C) weiter uploaden {39}│",
       "7F*2 71*19 7F*1 71*21 78*36"},
      {English() ? "│ {19}(T) only check the received files {25}│"
                 : "│ {19}(T) bisher empfangene Files testen {24}│",
       "7F*2 71*19 7F*1 71*33 78*24"},
      {English() ? "│ {19}(L) delete all received files {29}│"
                 : "│ {19}(L) alle emfangenen Dateien loeschen {22}│",
       "7F*2 71*19 7F*1 71*35 78*22"},
      {"│ {77}│", "7F*78 78*1"},
      {"└─{77}┘", "7F*1 78*78"},
      {"", ""},
      {English() ? " {32}Your Choice : " : " {32}Deine Wahl : ", English() ? "0F*46" : "0F*45"},
  };
  EXPECT_TRUE(expected::ScreenIs(host.screen, rows, 0x07));
  // The cursor waits behind the prompt.
  EXPECT_EQ(host.screen.CursorRow(), 12);
  // 32 blanks and the 14 characters of the English prompt fill 46 columns; the German prompt is
  // one shorter.
  EXPECT_EQ(host.screen.CursorColumn(), English() ? 47 : 46);
  // The brackets stand in column 21 and the keys in column 22.
  for (int row = 6; row <= 8; ++row) {
    EXPECT_EQ(host.screen.At(21, row).ch, '(');
    EXPECT_EQ(host.screen.At(22, row).attr, 0x7F);
  }
}

struct KeyCase {
  std::string keys;
  RunMode mode;
  size_t keysLeft;
};

// Prints the keys escaped, so that Enter and Escape stay readable in test output.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.keys); }

class RecoveryKeyTest : public RecoveryMenuTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(RecoveryKeyTest, SetsTheRunModeOfTheFirstValidKey) {
  host.AddKeys(GetParam().keys);
  ShowRecoveryMenu();
  EXPECT_EQ(runState.runMode, GetParam().mode);
  EXPECT_EQ(host.keys_.size(), GetParam().keysLeft);
  // An echoed key would follow the prompt's last colon and blank.
  EXPECT_EQ(host.output.substr(host.output.rfind(" : ")), " : ") << "the key is not echoed";
}

// In the fifth case four keys are skipped, c is taken and t stays queued.
INSTANTIATE_TEST_SUITE_P(Keys, RecoveryKeyTest,
                         ::testing::Values(KeyCase{"C", RunMode::ContinueUpload, 0},
                                           KeyCase{"c", RunMode::ContinueUpload, 0},
                                           KeyCase{"T", RunMode::CheckOnly, 0},
                                           KeyCase{"tC", RunMode::CheckOnly, 1},
                                           KeyCase{"X\r\x1b\nct", RunMode::ContinueUpload, 1},
                                           KeyCase{"x\r\x1bT", RunMode::CheckOnly, 0}));

}  // namespace
