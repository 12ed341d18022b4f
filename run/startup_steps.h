// The steps of start-up that other subsystems provide, in the order RunModule calls them.
#pragma once

// Step 6: the "/A" area override of the first start argument.
void ApplyDirectoryOverride(int argc, char** argv);
// Refuses to run when ULDIR or TESTDIR is empty after loading, or MOVEDIR,
// BADDIR or the host directory is not there.
void RefuseMissingDirectories();
// Step 7: the settings dump, when DEBUG is on.
void WriteSettingsDump();
// Steps 8 to 10: busy marker path, run mode, receive directory, description file.
void DecideRunMode();
// Step 11: the maximum age and busy marker lines, when DEBUG is on.
void WriteStartupDetailLines();
// Step 12: goes on by run mode; never returns.
[[noreturn]] void ContinueByRunMode();
