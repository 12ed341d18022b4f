// Compact expectations for rows of the scripted host's screen model, for the
// screen tests of run control, and the fixture they share.
//
// A row is written as text with box characters, where "c{n}" stands for n
// copies of the character c ("─{77}", " {31}"), and its attributes as runs
// "7F*2 71*73 78*4" (attribute in hex, number of cells). The columns behind
// the row, up to column 80, must be blank cells of the attribute the screen
// was cleared in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/host.h"
#include "host/scripted/scripted_host.h"

namespace expected {

// The code page 437 byte of a code point of the notation.
inline char Cp437(uint32_t codePoint) {
  switch (codePoint) {
    case 0x250C:
      return '\xDA';
    case 0x2500:
      return '\xC4';
    case 0x2510:
      return '\xBF';
    case 0x2502:
      return '\xB3';
    case 0x251C:
      return '\xC3';
    case 0x2524:
      return '\xB4';
    case 0x2514:
      return '\xC0';
    case 0x2518:
      return '\xD9';
    case 0x25A0:
      return '\xFE';
    default:
      return static_cast<char>(codePoint);
  }
}

// The code page 437 bytes of a row in the notation.
inline std::string Text(const std::string& notation) {
  std::string out;
  for (size_t i = 0; i < notation.size();) {
    unsigned char byte = static_cast<unsigned char>(notation[i]);
    if (byte == '{' && !out.empty()) {
      size_t close = notation.find('}', i);
      int count = std::stoi(notation.substr(i + 1, close - i - 1));
      out.append(count - 1, out.back());
      i = close + 1;
      continue;
    }
    uint32_t codePoint = byte;
    int extra = 0;
    if (byte >= 0xE0) {
      codePoint = byte & 0x0F;
      extra = 2;
    } else if (byte >= 0xC0) {
      codePoint = byte & 0x1F;
      extra = 1;
    }
    for (int k = 1; k <= extra; ++k) codePoint = (codePoint << 6) | (notation[i + k] & 0x3F);
    out += Cp437(codePoint);
    i += 1 + extra;
  }
  return out;
}

// One attribute per cell from runs "7F*2 71*73".
inline std::vector<uint8_t> Attributes(const std::string& runs) {
  std::vector<uint8_t> out;
  std::istringstream words(runs);
  std::string word;
  while (words >> word) {
    size_t star = word.find('*');
    uint8_t attribute = static_cast<uint8_t>(std::stoi(word.substr(0, star), nullptr, 16));
    int count = std::stoi(word.substr(star + 1));
    out.insert(out.end(), count, attribute);
  }
  return out;
}

inline std::string Hex(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// Row `row` holds the text in the attributes from column 1 on, and blanks of
// `cleared` behind it.
inline ::testing::AssertionResult RowIs(const scripted::Screen& screen, int row,
                                        const std::string& notation, const std::string& runs,
                                        uint8_t cleared) {
  std::string text = Text(notation);
  std::vector<uint8_t> attributes = Attributes(runs);
  if (text.size() != attributes.size()) {
    return ::testing::AssertionFailure()
           << "row " << row << ": the expectation has " << text.size() << " characters and "
           << attributes.size() << " attributes";
  }
  for (int column = 1; column <= scripted::Screen::kColumns; ++column) {
    const scripted::Cell& cell = screen.At(column, row);
    bool inside = static_cast<size_t>(column) <= text.size();
    char ch = inside ? text[column - 1] : ' ';
    uint8_t attribute = inside ? attributes[column - 1] : cleared;
    if (static_cast<char>(cell.ch) != ch || cell.attr != attribute) {
      return ::testing::AssertionFailure()
             << "row " << row << " column " << column << ": expected '" << ch << "' in "
             << Hex(attribute) << ", found '" << static_cast<char>(cell.ch) << "' in "
             << Hex(cell.attr) << "\n  row: " << screen.RowText(row);
    }
  }
  return ::testing::AssertionSuccess();
}

// Rows from `firstRow` on, blank in `cleared`.
inline ::testing::AssertionResult BlankFrom(const scripted::Screen& screen, int firstRow,
                                            uint8_t cleared) {
  for (int row = firstRow; row <= scripted::Screen::kRows; ++row) {
    ::testing::AssertionResult result = RowIs(screen, row, "", "", cleared);
    if (!result) return result;
  }
  return ::testing::AssertionSuccess();
}

struct Row {
  std::string text;
  std::string runs;
};

// Every row from row 1 on as listed, the rest of the screen blank.
inline ::testing::AssertionResult ScreenIs(const scripted::Screen& screen,
                                           const std::vector<Row>& rows, uint8_t cleared) {
  for (size_t i = 0; i < rows.size(); ++i) {
    ::testing::AssertionResult result =
        RowIs(screen, static_cast<int>(i) + 1, rows[i].text, rows[i].runs, cleared);
    if (!result) return result;
  }
  return BlankFrom(screen, static_cast<int>(rows.size()) + 1, cleared);
}

inline bool English() { return std::string(kEdition) == "en"; }

// A screen test: module state reset, the scripted host bound, and text in
// attribute 07 as at the start of a run.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModuleState();
    host.Bind();
    HostSetColor(0x07);
  }
  scripted::ScriptedHost host;
};

}  // namespace expected
