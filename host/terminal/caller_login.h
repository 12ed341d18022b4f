// The login step of a run on a bare port: the caller logs in on the
// connection of the terminal host before the module is loaded, and is then
// described as a BBS's drop file would describe him.
#pragma once

#include <string>

#include "host/terminal/drop_file.h"
#include "host/terminal/login.h"
#include "host/terminal/settings.h"
#include "host/terminal/terminal_host.h"
#include "host/terminal/user_base.h"

// The speed a logged-in caller's drop file gives when --baud does not.
constexpr long kLoginBaud = 38400;

// A login that takes longer than [login] seconds ends the call, so that
// callers who never log in do not keep the node. On kLoggedIn `drop` holds the caller's name,
// alias, security level and minutes per call, the connection and its speed; the node is left to the
// caller of this.
LoginOutcome LogInCaller(TerminalHost& host, UserBase& users, const Settings& settings,
                         DropFile& drop, std::string& error);
