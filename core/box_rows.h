// The rows that the boxes of the run control screens (recovery menu, banner,
// protocol menu, pre-entry box) are built from: 79 columns each, code page 437
// line characters, the top and left edges bright white on light grey, the
// right and bottom edges dark grey on light grey. Every row ends with a line
// feed.
#pragma once

#include <cstdint>
#include <string>

// Box characters of code page 437.
inline constexpr char kBoxTopLeft = '\xDA';
inline constexpr char kBoxTopRight = '\xBF';
inline constexpr char kBoxBottomLeft = '\xC0';
inline constexpr char kBoxBottomRight = '\xD9';
inline constexpr char kBoxHorizontal = '\xC4';
inline constexpr char kBoxVertical = '\xB3';
inline constexpr char kBoxTeeLeft = '\xC3';
inline constexpr char kBoxTeeRight = '\xB4';
inline constexpr char kStageCell = '\xFE';

// Attributes of the box style.
inline constexpr uint8_t kAttrEdgeBright = 0x7F;
inline constexpr uint8_t kAttrEdgeDark = 0x78;
inline constexpr uint8_t kAttrBoxText = 0x71;
inline constexpr uint8_t kAttrKeyLetter = 0x70;
inline constexpr uint8_t kAttrAlert = 0x7C;
inline constexpr uint8_t kAttrPrompt = 0x0F;
inline constexpr uint8_t kAttrPlain = 0x07;

// Titles: of the recovery menu, and of the banner, protocol menu and pre-entry box.
inline constexpr const char* kRecoveryTitle = "  SIV v2.10    PROBoard Upload Checker";
inline constexpr const char* kDialogueTitle = "   SIV v2.10  PROBoard Upload Checker";

// `count` copies of `c`.
std::string Repeat(char c, int count);

// ┌ and 77 ─ bright, ┐ dark.
void DrawTopRule();
// │ and `leadBlanks` blanks bright; the title padded to 73 characters in blue;
// `trailBlanks` blanks and │ dark.
void DrawTitleRow(int leadBlanks, const char* title, int trailBlanks);
// ├ bright; 77 ─ and ┤ dark.
void DrawSeparator();
// │ and 77 blanks bright, │ dark.
void DrawEmptyRow();
// └ bright; 77 ─ and ┘ dark.
void DrawBottomRule();
// The right end of a box row: `blanks` blanks and │ in the dark edge colour,
// then the line feed.
void EndBoxRow(int blanks);
