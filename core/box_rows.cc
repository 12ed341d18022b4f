// Box rows of the run control screens.
#include "core/box_rows.h"

#include "core/catalogue.h"
#include "host/host.h"

namespace {
// With one edge character on either side a row is 79 columns wide.
constexpr int kInnerWidth = 77;
// The title field leaves 4 of the 77 inner columns, so the leading and trailing blanks of a title
// row have to add up to 4.
constexpr size_t kTitleWidth = 73;
}  // namespace

// A negative count gives an empty string; passed on as it is, it would turn into a huge size.
std::string Repeat(char c, int count) { return std::string(count > 0 ? count : 0, c); }

void EndBoxRow(int blanks) {
  PrintInColor(kAttrEdgeDark, (Repeat(' ', blanks) + kBoxVertical).c_str());
  HostPrintf("\n");
}

void DrawTopRule() {
  PrintInColor(kAttrEdgeBright, (kBoxTopLeft + Repeat(kBoxHorizontal, kInnerWidth)).c_str());
  PrintInColor(kAttrEdgeDark, std::string(1, kBoxTopRight).c_str());
  HostPrintf("\n");
}

void DrawTitleRow(int leadBlanks, const char* title, int trailBlanks) {
  PrintInColor(kAttrEdgeBright, (kBoxVertical + Repeat(' ', leadBlanks)).c_str());
  std::string text = title;
  // Only short titles are padded. A longer one is printed whole and pushes the right edge out.
  if (text.size() < kTitleWidth) text.resize(kTitleWidth, ' ');
  PrintInColor(kAttrBoxText, text.c_str());
  EndBoxRow(trailBlanks);
}

void DrawSeparator() {
  PrintInColor(kAttrEdgeBright, std::string(1, kBoxTeeLeft).c_str());
  PrintInColor(kAttrEdgeDark, (Repeat(kBoxHorizontal, kInnerWidth) + kBoxTeeRight).c_str());
  HostPrintf("\n");
}

void DrawEmptyRow() {
  PrintInColor(kAttrEdgeBright, (kBoxVertical + Repeat(' ', kInnerWidth)).c_str());
  // The 77 blanks are already printed in the bright colour, so the row's end adds none of its own.
  EndBoxRow(0);
}

void DrawBottomRule() {
  PrintInColor(kAttrEdgeBright, std::string(1, kBoxBottomLeft).c_str());
  PrintInColor(kAttrEdgeDark, (Repeat(kBoxHorizontal, kInnerWidth) + kBoxBottomRight).c_str());
  HostPrintf("\n");
}
