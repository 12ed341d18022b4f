// The scripted host's model of the caller's screen: 80x25 cells with their
// attributes, a cursor that wraps at the right edge and scrolls at the bottom.
#include <algorithm>

#include "host/scripted/scripted_host.h"

namespace scripted {

Screen::Screen() : cells_(kColumns * kRows) {}

void Screen::Clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attr_});
  column_ = 1;
  row_ = 1;
}

void Screen::GotoXY(int column, int row) {
  column_ = std::clamp(column, 1, kColumns);
  row_ = std::clamp(row, 1, kRows);
}

namespace {
void ScrollUp(std::vector<Cell>& cells, uint8_t attr) {
  std::move(cells.begin() + Screen::kColumns, cells.end(), cells.begin());
  std::fill(cells.end() - Screen::kColumns, cells.end(), Cell{' ', attr});
}
}  // namespace

void Screen::Write(const std::string& bytes) {
  for (unsigned char byte : bytes) {
    if (byte == '\n' || (byte != '\r' && byte != 0x0C && column_ > kColumns)) {
      // A line end, or a character behind the last column: on to the next row.
      column_ = 1;
      if (row_ == kRows) {
        ScrollUp(cells_, attr_);
      } else {
        ++row_;
      }
      if (byte == '\n') continue;
    }
    if (byte == '\r') {
      column_ = 1;
    } else if (byte == 0x0C) {
      Clear();
    } else {
      cells_[(row_ - 1) * kColumns + (column_ - 1)] = Cell{byte, attr_};
      // The cursor may stand behind column 80 until the next character wraps
      // it, so that a full row followed by a line end leaves no blank row.
      ++column_;
    }
  }
}

const Cell& Screen::At(int column, int row) const {
  column = std::clamp(column, 1, kColumns);
  row = std::clamp(row, 1, kRows);
  return cells_[(row - 1) * kColumns + (column - 1)];
}

std::string Screen::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) text += static_cast<char>(At(column, row).ch);
  return text;
}

std::string Screen::Text() const {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    std::string line = RowText(row);
    line.erase(line.find_last_not_of(' ') + 1);
    if (row > 1) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace scripted
