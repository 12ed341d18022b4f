// The pre-entry box of the upload dialogue, the names of the files to come,
// and the start and terminate questions.
#include "core/box_rows.h"
#include "core/catalogue.h"
#include "core/leave_run.h"
#include "core/run_state.h"
#include "filebase/pre_upload.h"
#include "host/host.h"
#include "run/dialogue.h"

namespace {
std::string Edge(int blanks) { return kBoxVertical + Repeat(' ', blanks); }
}  // namespace

void DrawPreEntryBox() {
  HostPrintf("\x0C");
  DrawTopRule();

  PrintInColor(kAttrEdgeBright, Edge(3).c_str());
  PrintInColor(kAttrBoxText, MSG_PREENTRY_INTRO_1);
  EndBoxRow(3);

  PrintInColor(kAttrEdgeBright, Edge(1).c_str());
  PrintInColor(kAttrBoxText, ("  " + std::string(MSG_PREENTRY_INTRO_2) + Repeat(' ', 26)).c_str());
  EndBoxRow(6);

  PrintInColor(kAttrEdgeBright, Edge(1).c_str());
  PrintInColor(kAttrBoxText, ("  " + std::string(MSG_PREENTRY_INTRO_3)).c_str());
  EndBoxRow(9);

  DrawBottomRule();
  HostPrintf("\n");
}

// A no leaves without any name entered. After a yes, each name goes to PreEnterFile as soon as it
// is typed, so earlier names are already handed over when the loop ends.
void EnterFileNames() {
  PrintInColor(kAttrPrompt, MSG_ASK_ENTER_NAMES);
  if (!HostAskYesNo(1)) return;
  HostPrintf("\n");
  for (;;) {
    PrintInColor(kAttrPrompt, MSG_FILE_NAME);
    // An 8.3 name has at most 8 + 1 + 3 = 12 characters; the 13th byte holds the terminating zero.
    char name[13] = {};
    HostInputLine(name, 12, kInputFileName);
    HostPrintf("\n");
    // An empty line is the one way out of the loop.
    if (name[0] == '\0') return;
    PreEnterFile(name);
  }
}

void AskStartAndTerminate() {
  HostPrintf("\n");
  PrintInColor(kAttrPrompt, MSG_READY_TO_START);
  if (!HostAskYesNo(1)) LeaveRun(true);
  HostPrintf("\n");
  PrintInColor(kAttrPrompt, MSG_ASK_TERMINATE);
  // Set only on a yes; ProcessReceivedFiles reads it after its last file and then runs the
  // countdown.
  if (HostAskYesNo(0)) runState.terminateAfterCheck = true;
  HostPrintf("\n");
  PrintInColor(kAttrPrompt, MSG_LETS_GO);
  HostPrintf("\n");
}
