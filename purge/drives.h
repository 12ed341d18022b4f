// The DOS machine PURG_SIV works on: the host's drive map and the current
// directory of the process seen through it.
#pragma once

#include <string>

#include "dos/dos.h"

// Run by hand, without UPSIEVE_DRIVES, drive C is the host's root directory,
// so that every host directory has a DOS path (/home/sysop/tmp is
// C:\HOME\SYSOP\TMP).
inline constexpr char kDefaultDrives[] = "C=/";

// Loads the map from UPSIEVE_DRIVES (or the default) and makes the drive and
// directory of the process's working directory current. `cwdOnDrive` tells
// whether that directory lies on a mapped drive. False, with the reason in
// `problem`, when the map names no usable drive.
bool SetUpDrives(dos::Machine& machine, bool& cwdOnDrive, std::string& problem);
