// The sysop's commands for callers who log in on a bare port: add a caller
// with a password, and change a caller's password. The password is read by
// ReadNewPassword and only its hash is stored.
#pragma once

#include <iosfwd>
#include <string>

#include "host/terminal/settings.h"
#include "host/terminal/user_base.h"

namespace dos {
class Machine;
}

// `record` names the caller, his alias (empty: the name), security level and
// minutes per call; its hash is made here. Each prints one line to `out`; 0
// on success, else non-zero with a reason in `error`. The machine has the
// settings' drives mapped.
int AddUserCommand(const Settings& settings, dos::Machine& machine, LoginRecord record,
                   int passwordFd, std::ostream& out, std::string& error);
int ChangePasswordCommand(const Settings& settings, dos::Machine& machine, const std::string& name,
                          int passwordFd, std::ostream& out, std::string& error);
