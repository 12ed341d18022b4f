// The sysop's user commands; see user_commands.h.
#include "host/terminal/user_commands.h"

#include <sodium.h>

#include <ostream>

#include "host/terminal/host_paths.h"
#include "host/terminal/password_hash.h"
#include "host/terminal/secret_input.h"
#include "host/terminal/user_name.h"

namespace {

// The hash of a password read from `fd`; empty with a reason on failure.
std::string ReadPasswordHash(int fd, std::string& error) {
  std::string password;
  // An empty hash is the failure signal for both callers; on this path `error` holds whatever
  // ReadNewPassword put there.
  if (!ReadNewPassword(fd, password, error)) return "";
  std::string hash = HashPassword(password);
  // Wiped before the hash is looked at, so the failing path clears this buffer too. sodium_memzero
  // is used because a plain memset on a string about to die may be optimized away.
  sodium_memzero(password.data(), password.size());
  if (hash.empty()) error = "no memory to hash the password";
  return hash;
}

}  // namespace

// Takes the record by value because it fills in the alias and the hash itself. Names are checked
// first, then the user base, and the password is read last.
int AddUserCommand(const Settings& settings, dos::Machine& machine, LoginRecord record,
                   int passwordFd, std::ostream& out, std::string& error) {
  std::string reason;
  if (!IsAcceptableUserName(record.name, reason)) {
    error = reason;
    return 1;
  }
  // Defaulted before the check below, so an alias is never stored empty: name "ANN" without an
  // alias gives alias "ANN".
  if (record.alias.empty()) record.alias = record.name;
  if (!IsAcceptableUserName(record.alias, reason)) {
    error = "alias: " + reason;
    return 1;
  }
  UserBase users;
  if (!users.Open(UserBasePath(settings, machine), error)) return 1;
  LoginRecord present;
  bool found = false;
  if (!users.FindLogin(record.name, present, found, error)) return 1;
  if (found) {
    // Asked before the password, so the sysop types none in vain.
    error = present.name + " is already in the user base (users passwd sets a password)";
    return 1;
  }
  record.passwordHash = ReadPasswordHash(passwordFd, error);
  // An empty hash stops here before AddUser runs, so no caller is added without a password.
  if (record.passwordHash.empty() || !users.AddUser(record, error)) return 1;
  out << record.name << " added, security level " << record.securityLevel << ", "
      << record.minutesPerCall << " minutes per call\n";
  return 0;
}

int ChangePasswordCommand(const Settings& settings, dos::Machine& machine, const std::string& name,
                          int passwordFd, std::ostream& out, std::string& error) {
  UserBase users;
  if (!users.Open(UserBasePath(settings, machine), error)) return 1;
  LoginRecord present;
  bool found = false;
  if (!users.FindLogin(name, present, found, error)) return 1;
  if (!found) {
    error = name + " is not in the user base";
    return 1;
  }
  std::string hash = ReadPasswordHash(passwordFd, error);
  // Updates the name as FindLogin returned it, not as the sysop typed it.
  if (hash.empty() || !users.SetPasswordHash(present.name, hash, error)) return 1;
  out << "password of " << present.name << " changed\n";
  return 0;
}
