// The protocol menu of the upload dialogue and the caller's choice in it.
#include <cctype>
#include <cstdio>

#include "core/box_rows.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/leave_run.h"
#include "core/run_state.h"
#include "host/host.h"
#include "run/dialogue.h"
#include "run/transfer.h"

namespace {

constexpr int kEnter = 0x0D;

std::string Edge(int blanks) { return kBoxVertical + Repeat(' ', blanks); }

void DrawProtocolRow(const ProtocolDef& protocol) {
  PrintInColor(kAttrEdgeBright, Edge(31).c_str());
  char key[8];
  std::snprintf(key, sizeof key, "%c  ", protocol.key);
  PrintInColor(kAttrKeyLetter, key);
  // Left-aligned in 40 columns; a longer name widens the row.
  std::string name = protocol.name;
  // The size test keeps resize from cutting a longer name. "Zmodem", 6 characters, gets 34 blanks.
  if (name.size() < 40) name.resize(40, ' ');
  PrintInColor(kAttrEdgeDark, (name + "   ").c_str());
  EndBoxRow(0);
}

// The mask keeps the argument within 0 to 255, since toupper is undefined for negative values
// other than EOF and a char key may be negative.
int UpperKey(int key) { return std::toupper(key & 0xFF); }

}  // namespace

void DrawProtocolMenu() {
  HostPrintf("\x0C");
  DrawTopRule();
  DrawTitleRow(1, kDialogueTitle, 3);
  DrawSeparator();

  PrintInColor(kAttrEdgeBright, Edge(28).c_str());
  PrintInColor(kAttrBoxText, (std::string(MSG_PROTOCOL_SELECTION) + Repeat(' ', 31)).c_str());
  EndBoxRow(0);
  DrawSeparator();
  DrawEmptyRow();

  // Rows follow the order of protocolTable, the same table ChooseProtocol searches, so each key
  // shown is one it compares.
  for (const ProtocolDef& protocol : protocolTable) DrawProtocolRow(protocol);

  DrawEmptyRow();
  PrintInColor(kAttrEdgeBright, Edge(24).c_str());
  PrintInColor(kAttrKeyLetter, "       -");
  PrintInColor(kAttrKeyLetter,
               (std::string(" ") + MSG_QUIT_WITHOUT_CHOICE + Repeat(' ', 25)).c_str());
  EndBoxRow(0);
  DrawEmptyRow();
  DrawBottomRule();
  HostPrintf("\n");

  HostSetColor(kAttrPrompt);
  HostPrintf("                                 %s : ", MSG_YOUR_CHOICE);
}

void ChooseProtocol() {
  for (;;) {
    int key = HostGetKey();
    // Zero is no key: skipped before the next line, so lastKey keeps the previous one.
    if (key == 0) continue;
    runState.lastKey = static_cast<char>(key);
    // Tested ahead of the table, so '-' quits even if a protocol uses it as its key.
    if (key == '-') LeaveRun(true);
    for (const ProtocolDef& protocol : protocolTable) {
      // Both sides are folded, so a protocol defined with 'z' answers to 'z' and 'Z'. The first
      // match returns, so of two protocols sharing a letter the earlier one is taken.
      if (UpperKey(key) == UpperKey(protocol.key)) {
        PrepareReceiveDir();
        SplitProtocolCommand(protocol);
        if (checkConfig.debug) {
          DebugLogF("Protocol Selection    = %c %s", protocol.key, protocol.name.c_str());
        }
        return;
      }
      if (key == kEnter) LeaveRun(true);
    }
    // A key of no protocol: the menu keeps waiting and nothing is prepared.
  }
}
