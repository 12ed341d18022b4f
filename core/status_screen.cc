// The status screen on which the checking of one received file is shown: a
// title box, the name, size and FILE_ID.DIZ boxes, the stage box with its five
// bars, and the result box. Every row is 79 columns, made of coloured runs;
// blank cells take the colour of the run they stand in.
#include "core/status_screen.h"

#include <string>
#include <vector>

#include "core/box_rows.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "host/host.h"

namespace {

constexpr uint8_t kBright = 0x7F;
constexpr uint8_t kDark = 0x78;
constexpr uint8_t kTitle = 0x71;
constexpr uint8_t kBar = 0x72;
constexpr int kBarCells = 31;

struct Run {
  uint8_t attribute;
  std::string text;
};
using Row = std::vector<Run>;

std::string Line(int count) { return Repeat(kBoxHorizontal, count); }
std::string V() { return std::string(1, kBoxVertical); }
std::string Blanks(int count) { return Repeat(' ', count); }

// Columns 39 to 79 of rows 6 to 19: the sides of the FILE_ID.DIZ box.
void AddDizSides(Row& row) {
  row.push_back({kBright, V() + Blanks(38)});
  row.push_back({kDark, V() + " "});
}

// Columns 1 to 38 of a stage box row holding a label of up to 32 columns.
Row LabelRow(const std::string& label) {
  std::string field = label.substr(0, 32);
  field.resize(32, ' ');
  Row row = {{kBright, " " + V() + " " + field}, {kDark, V() + "  "}};
  AddDizSides(row);
  return row;
}

Row BarRow() {
  Row row = {
      {kBright, " " + V() + " "}, {kBar, Repeat(kStageCell, kBarCells) + " "}, {kDark, V() + "  "}};
  AddDizSides(row);
  return row;
}

std::string ScannerLabel(const std::string& version, const char* fallback) {
  return version.empty() ? fallback : version;
}

std::vector<Row> StatusRows() {
  std::string title = "UP-SIEVE v2.10" + Blanks(30) + "Upload Checker for PROBoard";
  title.resize(73, ' ');
  std::vector<Row> rows;
  // 1 to 4: the title box.
  rows.push_back({{kBright, " " + std::string(1, kBoxTopLeft) + Line(75)},
                  {kDark, std::string(1, kBoxTopRight) + " "}});
  rows.push_back({{kBright, " " + V() + "  "}, {kTitle, title}, {kDark, V() + " "}});
  rows.push_back({{kBright, " " + V()}, {kTitle, Blanks(75)}, {kDark, V() + " "}});
  rows.push_back(
      {{kBright, " " + std::string(1, kBoxBottomLeft)}, {kDark, Line(75) + kBoxBottomRight + " "}});
  // 5 to 7: the name, size and FILE_ID.DIZ boxes.
  rows.push_back({{kBright, " " + std::string(1, kBoxTopLeft) + " "},
                  {kDark, "Working on: " + Line(1) + kBoxTopRight + Blanks(5)},
                  {kBright, std::string(1, kBoxTopLeft) + " "},
                  {kDark, "FileSize: " + Line(1) + kBoxTopRight + Blanks(2)},
                  {kBright, std::string(1, kBoxTopLeft)},
                  {kDark, Line(1) + " FiLE_iD.DiZ: " + Line(23) + kBoxTopRight + " "}});
  Row row6 = {{kBright, " " + V() + Blanks(14)},
              {kDark, V() + Blanks(5)},
              {kBright, V() + Blanks(12)},
              {kDark, V() + "  "}};
  AddDizSides(row6);
  rows.push_back(row6);
  Row row7 = {{kBright, " " + std::string(1, kBoxBottomLeft)},
              {kDark, Line(14) + kBoxBottomRight + Blanks(5)},
              {kBright, std::string(1, kBoxBottomLeft)},
              {kDark, Line(12) + kBoxBottomRight + "  "}};
  AddDizSides(row7);
  rows.push_back(row7);
  // 8 to 20: the stage box beside the FILE_ID.DIZ box.
  rows.push_back({{kBright, Blanks(38) + V() + Blanks(38)}, {kDark, V() + " "}});
  Row row9 = {{kBright, " " + std::string(1, kBoxTopLeft) + " "},
              {kDark, "Checking types: " + Line(16) + kBoxTopRight + "  "}};
  AddDizSides(row9);
  rows.push_back(row9);
  rows.push_back(LabelRow("Checking Archive Integrity"));
  rows.push_back(BarRow());
  rows.push_back(LabelRow(ScannerLabel(checkConfig.scan1Vers, "Vir Scan Pass  I")));
  rows.push_back(BarRow());
  rows.push_back(LabelRow(ScannerLabel(checkConfig.scan2Vers, "Vir Scan Pass II")));
  rows.push_back(BarRow());
  rows.push_back(LabelRow("Repack Archive"));
  rows.push_back(BarRow());
  rows.push_back(LabelRow("Adding BBS Header"));
  rows.push_back(BarRow());
  rows.push_back({{kBright, " " + std::string(1, kBoxBottomLeft)},
                  {kDark, Line(33) + kBoxBottomRight + "  "},
                  {kBright, std::string(1, kBoxBottomLeft) + Line(12)},
                  {kDark, Line(26) + kBoxBottomRight + " "}});
  // 21 to 23: the result box.
  rows.push_back({{kBright, " " + std::string(1, kBoxTopLeft) + " "},
                  {kDark, "Result : "},
                  {kBright, Line(65)},
                  {kDark, std::string(1, kBoxTopRight) + " "}});
  rows.push_back({{kBright, " " + V() + Blanks(75)}, {kDark, V() + " "}});
  rows.push_back(
      {{kBright, " " + std::string(1, kBoxBottomLeft)}, {kDark, Line(75) + kBoxBottomRight + " "}});
  return rows;
}

}  // namespace

void DrawStatusScreen() {
  HostPrintf("\x0C");
  std::vector<Row> rows = StatusRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    for (const Run& run : rows[i]) PrintInColor(run.attribute, run.text.c_str());
    // The last row has no line end, so that the screen does not scroll.
    if (i + 1 < rows.size()) HostPrintf("\n");
  }
  HostPause(3000);
}

void DrawStageBar(int row, uint8_t attribute) {
  HostGotoXY(4, row);
  PrintInColor(attribute, Repeat(kStageCell, kBarCells).c_str());
}
