// The steps of start-up that other subsystems provide, in the order RunModule calls them.
#pragma once

// The "/A" area override of the first start argument.
void ApplyDirectoryOverride(int argc, char** argv);
// Refuses to run when ULDIR or TESTDIR is empty after loading, or MOVEDIR,
// BADDIR or the host directory is not there.
void RefuseMissingDirectories();
// The settings dump, when DEBUG is on.
void WriteSettingsDump();
// The busy marker path, the run mode, the receive directory and the description file.
void DecideRunMode();
// The maximum age and busy marker lines, when DEBUG is on.
void WriteStartupDetailLines();
// Goes on by run mode; never returns.
[[noreturn]] void ContinueByRunMode();
