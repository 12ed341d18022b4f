// The upload dialogue: banner, protocol menu, pre-entry, start and terminate questions.
#pragma once

void ShowBanner();
// Ends the run or goes on into RunTransfer; does not return.
[[noreturn]] void RunUploadDialogue();
