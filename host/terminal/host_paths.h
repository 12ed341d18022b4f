// The DOS machine of bbshost's settings, and the host files it finds there.
#pragma once

#include <string>

#include "host/terminal/settings.h"

namespace dos {
class Machine;
}

// Maps the drives of the settings.
bool MapDrives(const Settings& settings, dos::Machine& machine, std::string& error);
// Maps the drives and makes the home directory current (on its drive, and as
// the process's working directory).
bool SetUpMachine(const Settings& settings, dos::Machine& machine, std::string& error);
// The DOS path of a file in the system directory ("FILESIDX.PB").
std::string SystemFile(const Settings& settings, const std::string& name);
// The host's log: [host] log, else BBSHOST.LOG in the system directory.
std::string HostLogPath(const Settings& settings, const dos::Machine& machine);
// The user base: [host] users, else USERS.DB in the system directory.
std::string UserBasePath(const Settings& settings, const dos::Machine& machine);
// The node lock file: BBSHOST.NOD in the system directory.
std::string NodeLockPath(const Settings& settings, const dos::Machine& machine);
