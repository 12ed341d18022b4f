// The steps of start-up that rest on the configuration, in the order RunModule
// calls them (between them it decides the run mode).
#pragma once

// The "/A" area override of the first start argument.
void ApplyDirectoryOverride(int argc, char** argv);
// Refuses to run when ULDIR or TESTDIR is empty after loading, or MOVEDIR,
// BADDIR or the host directory is not there.
void RefuseMissingDirectories();
// The settings dump, when DEBUG is on.
void WriteSettingsDump();
// The maximum age and busy marker lines, when DEBUG is on.
void WriteStartupDetailLines();
