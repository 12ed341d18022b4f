// The upload dialogue: banner, protocol menu, pre-entry, start and terminate questions.
#pragma once

// The banner with "Press Any Key"; returns after a key.
void ShowBanner();
// Ends the run or goes on into RunTransfer; does not return.
[[noreturn]] void RunUploadDialogue();

// The steps of the dialogue, in the order RunUploadDialogue takes them.
void DrawProtocolMenu();
// Waits for a protocol key; prepares the receive directory and the protocol
// command of the chosen one. "-", or ENTER with a protocol defined, ends the run.
void ChooseProtocol();
void DrawPreEntryBox();
// The optional names of the files to come, each through PreEnterFile.
void EnterFileNames();
// The start question (no ends the run) and the terminate question.
void AskStartAndTerminate();
