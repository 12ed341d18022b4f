// The recovery menu shown when this caller's last upload on the node broke
// off: continue uploading, check only what was received, or delete it.
#include <cctype>

#include "core/box_rows.h"
#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/leave_run.h"
#include "core/run_state.h"
#include "host/host.h"
#include "run/busy_marker.h"

namespace {

// "│ " bright: the start of every text row of the box.
void StartTextRow() { PrintInColor(kAttrEdgeBright, (std::string(1, kBoxVertical) + " ").c_str()); }

// One choice row: the key in brackets from column 21, the text, the right edge.
void DrawChoiceRow(const std::string& lead, char key, const char* text, int trailBlanks) {
  StartTextRow();
  PrintInColor(kAttrBoxText, (lead + "(").c_str());
  PrintInColor(kAttrEdgeBright, std::string(1, key).c_str());
  PrintInColor(kAttrBoxText, ")");
  PrintInColor(kAttrBoxText, (std::string(" ") + text + " ").c_str());
  EndBoxRow(trailBlanks);
}

void DrawRecoveryScreen() {
  HostSetColor(kAttrPlain);
  HostPrintf("\x0C");
  DrawTopRule();
  DrawTitleRow(3, kRecoveryTitle, 1);
  DrawSeparator();

  StartTextRow();
  PrintInColor(kAttrAlert,
               (Repeat(' ', 11) + MSG_LAST_UPLOAD_INCOMPLETE + Repeat(' ', 10)).c_str());
  EndBoxRow(1);
  DrawEmptyRow();

  DrawChoiceRow(std::string(" ") + MSG_WOULD_YOU + Repeat(' ', 8), 'C', MSG_CHOICE_CONTINUE, 35);
  DrawChoiceRow(Repeat(' ', 18), 'T', MSG_CHOICE_CHECK_ONLY, 23);
  DrawChoiceRow(Repeat(' ', 18), 'L', MSG_CHOICE_DELETE, 21);
  DrawEmptyRow();
  DrawBottomRule();

  HostPrintf("\n");
  PrintInColor(kAttrPrompt, (Repeat(' ', 32) + MSG_YOUR_CHOICE + " : ").c_str());
}

}  // namespace

void ShowRecoveryMenu() {
  DrawRecoveryScreen();
  for (;;) {
    int key = HostGetKey();
    if (key == 0) continue;
    runState.lastKey = static_cast<char>(key);
    switch (std::toupper(key & 0xFF)) {
      case 'C':
        runState.runMode = RunMode::ContinueUpload;
        DebugLog("running in CONTINUE UPLOAD mode");
        return;
      case 'T':
        runState.runMode = RunMode::CheckOnly;
        DebugLog("running in CHECK ONLY mode");
        return;
      case 'L':
        runState.runMode = RunMode::Delete;
        DebugLog("running in DELETE mode");
        DeleteAllFiles(checkConfig.ulDir);
        LeaveRun(true);
      default:
        break;
    }
  }
}
