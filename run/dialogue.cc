// The upload dialogue from the protocol menu to the transfer.
#include "run/dialogue.h"

#include "run/transfer.h"

void RunUploadDialogue() {
  DrawProtocolMenu();
  ChooseProtocol();
  DrawPreEntryBox();
  EnterFileNames();
  AskStartAndTerminate();
  RunTransfer();
}
