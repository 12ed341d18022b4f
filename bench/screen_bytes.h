// What the caller's terminal is sent for the screens a caller on a slow line
// waits for most: the status screen of a file being checked, the protocol
// menu and the recovery menu, drawn by the module's own code through
// bbshost's terminal output (code page 437, as a sysop sets it by default).
#pragma once

#include <string>
#include <vector>

struct SentScreen {
  std::string name;
  std::string bytes;  // as the terminal received them
};

// Draws the three screens in a scratch drive under `workDir`.
std::vector<SentScreen> CaptureScreens(const std::string& workDir);
