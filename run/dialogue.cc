// Stand-in until the dialogue lands.
#include "run/dialogue.h"

#include "host/host.h"

void ShowBanner() {}
void RunUploadDialogue() { HostExit(); }
