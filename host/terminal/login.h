// Login on a bare port: with no BBS in front to name the caller in a drop
// file, bbshost asks for the caller's name and password and checks them
// against the user base before the module runs. Three wrong tries end the
// call, each try followed by a longer wait; a name that is not in the base
// gets the same answer as a wrong password, and the password is never
// echoed, shown or logged. The log names a wrong try's name only when it is
// a user's: any other may be a password typed into the name field. New callers may sign up only
// when the settings allow it.
#pragma once

#include <functional>
#include <string>

#include "host/terminal/line_input.h"
#include "host/terminal/settings.h"
#include "host/terminal/terminal_output.h"
#include "host/terminal/user_base.h"

// What the login talks through: keys and the terminal, a wait, the host's log.
struct LoginIo {
  KeySource keys;  // the next key, -1 when the caller is gone
  TerminalOutput& out;
  std::function<void(int seconds)> wait;
  std::function<void(const std::string& line)> log;
  std::string peer;  // where the caller comes from, for the log; may be empty
};

enum class LoginOutcome {
  kLoggedIn,  // `caller` holds the user's record
  kRefused,   // three wrong tries; the call is to end
  kGone,      // the caller hung up
  kFailed,    // the user base could not be read: `error` says why
};

constexpr int kLoginTries = 3;
// Longer passwords are refused when set and wrong when typed; the bound keeps
// a flood of bytes small.
constexpr size_t kMaxPasswordLength = 128;
// The wait after wrong try n (from 1) is kLoginDelaySeconds << (n - 1).
constexpr int kLoginDelaySeconds = 1;

LoginOutcome LogIn(LoginIo& io, UserBase& users, const LoginSettings& settings, LoginRecord& caller,
                   std::string& error);
