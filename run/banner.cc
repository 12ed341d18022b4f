// The banner shown before the protocol menu in a normal run.
#include "core/box_rows.h"
#include "core/catalogue.h"
#include "host/host.h"
#include "run/dialogue.h"

void ShowBanner() {
  HostSetColor(kAttrPlain);
  HostPrintf("\x0C");
  DrawTopRule();
  DrawTitleRow(1, kDialogueTitle, 3);
  DrawSeparator();
  DrawBottomRule();
  HostSetColor(kAttrPrompt);
  HostPrintf("                              %s", MSG_PRESS_ANY_KEY);
  HostPrintf("\n");
  int key;
  do {
    key = HostGetKey();
    // A line feed does not count: the key after it is taken in its place.
    if (key == '\n') key = HostGetKey();
  } while (key == 0);
  HostSetColor(kAttrPlain);
}
