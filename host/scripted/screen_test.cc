/*
 * Writes short byte strings to a fresh screen model and checks rows, cursor and attributes, mostly
 * where lines wrap, scroll or leave the range.
 */
#include <gtest/gtest.h>

#include "host/scripted/scripted_host.h"

namespace scripted {
namespace {

std::string Row(const Screen& screen, int row) {
  std::string text = screen.RowText(row);
  // For a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole text goes.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(Screen, LineEndsClearAndCursor) {
  struct Case {
    std::string bytes;
    std::string row1, row2;
    int column, row;
  } cases[] = {
      {"AB\nCD", "AB", "CD", 3, 2},
      {"AB\rX", "XB", "", 2, 1},
      {"OLD\n\x0cNEW", "NEW", "", 4, 1},
      {std::string(80, 'x') + "\nY", std::string(80, 'x'), "Y", 2, 2},
      {std::string(81, 'x'), std::string(80, 'x'), "x", 2, 2},
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.Write(c.bytes);
    EXPECT_EQ(Row(screen, 1), c.row1) << c.bytes;
    EXPECT_EQ(Row(screen, 2), c.row2) << c.bytes;
    EXPECT_EQ(screen.CursorColumn(), c.column) << c.bytes;
    EXPECT_EQ(screen.CursorRow(), c.row) << c.bytes;
  }
}

TEST(Screen, ScrollsPastTheLastRow) {
  Screen screen;
  for (int i = 1; i <= 26; ++i) screen.Write("line " + std::to_string(i) + "\n");
  EXPECT_EQ(Row(screen, 1), "line 3");
  EXPECT_EQ(Row(screen, 24), "line 26");
  EXPECT_EQ(Row(screen, 25), "");
  EXPECT_EQ(screen.CursorRow(), 25);
}

TEST(Screen, GotoPlacesTheNextCellsWithTheirAttribute) {
  Screen screen;
  screen.GotoXY(79, 25);
  screen.SetAttribute(0x1E);
  screen.Write("ab");
  EXPECT_EQ(screen.At(79, 25).ch, 'a');
  EXPECT_EQ(screen.At(80, 25).attr, 0x1E);
  // An attribute counts only for cells written after it was set, so the untouched neighbour keeps
  // the default.
  EXPECT_EQ(screen.At(78, 25).attr, 0x07);
  screen.GotoXY(0, 99);  // out of range is held at the edge
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 25);
}

}  // namespace
}  // namespace scripted
