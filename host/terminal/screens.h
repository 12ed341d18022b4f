// Host screens: NAME.ANS (ANSI) or NAME.ASC (plain, with colour codes) in the
// text directory.
#pragma once

#include <string>

struct HostScreen {
  std::string bytes;
  bool ansi = false;
};

// Reads the screen through the DOS layer's current machine. False when the
// name is no plain DOS name or neither file exists.
bool LoadHostScreen(const std::string& textDir, const std::string& name, HostScreen& screen);
