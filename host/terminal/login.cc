// Login on a bare port; see login.h.
#include "host/terminal/login.h"

#include <sodium.h>

#include <vector>

#include "host/terminal/password_hash.h"
#include "host/terminal/user_name.h"

namespace {

// One line as the caller typed it.
struct TypedLine {
  std::string text;
  bool controlBytes = false;  // left out of `text`
  bool tooLong = false;       // what came beyond the limit is left out
  bool gone = false;
  ~TypedLine() { sodium_memzero(text.data(), text.size()); }
};

// Reads up to Enter: backspace takes back a byte, control bytes are noted
// and dropped; with `echo` off nothing typed is sent back.
void ReadTypedLine(LoginIo& io, size_t maxLength, bool echo, TypedLine& line) {
  for (;;) {
    io.out.Flush();
    int key = io.keys();
    if (key < 0) {
      line.gone = true;
      return;
    }
    if (key == '\r' || key == '\n') break;
    if (key == 0x08 || key == 0x7F) {
      if (!line.text.empty()) {
        line.text.pop_back();
        if (echo) io.out.Echo("\b \b");
      }
    } else if (key < 0x20) {
      line.controlBytes = true;
    } else if (line.text.size() >= maxLength) {
      line.tooLong = true;
    } else {
      line.text += static_cast<char>(key);
      if (echo) io.out.Echo(std::string(1, static_cast<char>(key)));
    }
  }
  io.out.Echo("\n");
  io.out.Flush();
}

std::string Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

bool UsablePassword(const TypedLine& line) {
  return !line.text.empty() && !line.controlBytes && !line.tooLong;
}

enum class Try { kRight, kWrong, kGone, kFailed };

// How a wrong try's name goes into the log. Only a user's own name is
// written; any other text may be a password typed into the name field, so
// of that the log keeps no more than its length.
std::string NameForLog(const LoginRecord* known, const TypedLine& typed) {
  if (known) return "\"" + EscapedForLog(known->name) + "\"";
  if (typed.text.empty() && !typed.controlBytes && !typed.tooLong) return "no name";
  return "unknown name of " + std::string(typed.tooLong ? "over " : "") +
         std::to_string(typed.text.size()) + " characters";
}

Try SignUp(LoginIo& io, UserBase& users, const LoginSettings& settings, const std::string& name,
           LoginRecord& caller, std::string& error) {
  bool gone = false;
  KeySource keys = [&] {
    int key = io.keys();
    gone = gone || key < 0;
    return key;
  };
  io.out.Echo(name + " is not in the user base. Sign up as a new caller (Y/n)? ");
  bool yes = ReadYesNo(keys, io.out, true);
  io.out.Echo("\n");
  if (gone) return Try::kGone;
  if (!yes) return Try::kWrong;
  TypedLine first, second;
  io.out.Echo("Choose a password: ");
  ReadTypedLine(io, kMaxPasswordLength, false, first);
  if (first.gone) return Try::kGone;
  io.out.Echo("The same password again: ");
  ReadTypedLine(io, kMaxPasswordLength, false, second);
  if (second.gone) return Try::kGone;
  if (!UsablePassword(first)) {
    io.out.Echo("That password cannot be used.\n");
    return Try::kWrong;
  }
  if (first.text != second.text) {
    io.out.Echo("The two passwords differ.\n");
    return Try::kWrong;
  }
  LoginRecord record{name, name, HashPassword(first.text), settings.newUserLevel,
                     settings.newUserMinutes};
  if (record.passwordHash.empty()) {
    error = "no memory to hash a password";
    return Try::kFailed;
  }
  if (!users.AddUser(record, error)) {
    // Another node may have signed up the same name a moment ago.
    bool found = false;
    LoginRecord other;
    if (users.FindLogin(name, other, found, error) && found) return Try::kWrong;
    return Try::kFailed;
  }
  io.log("login: new caller " + EscapedForLog(name) + " signed up" +
         (io.peer.empty() ? "" : " from " + io.peer));
  caller = record;
  return Try::kRight;
}

Try OneTry(LoginIo& io, UserBase& users, const LoginSettings& settings, LoginRecord& caller,
           std::vector<std::string>& tried, std::string& error) {
  io.out.Echo("Name: ");
  TypedLine typed;
  ReadTypedLine(io, kMaxUserName, true, typed);
  if (typed.gone) return Try::kGone;
  std::string name = Trimmed(typed.text);
  if (typed.controlBytes) {
    tried.push_back(NameForLog(nullptr, typed));
    io.out.Echo("Names hold no control characters.\n");
    return Try::kWrong;
  }
  std::string reason;
  if (!IsAcceptableUserName(name, reason) || typed.tooLong) {
    tried.push_back(NameForLog(nullptr, typed));
    io.out.Echo("Wrong name or password.\n");
    return Try::kWrong;
  }
  LoginRecord record;
  bool found = false;
  if (!users.FindLogin(name, record, found, error)) return Try::kFailed;
  tried.push_back(NameForLog(found ? &record : nullptr, typed));
  if (!found && settings.newUsers) return SignUp(io, users, settings, name, caller, error);

  io.out.Echo("Password: ");
  TypedLine password;
  ReadTypedLine(io, kMaxPasswordLength, false, password);
  if (password.gone) return Try::kGone;
  bool right = false;
  if (found && !record.passwordHash.empty() && UsablePassword(password))
    right = VerifyPassword(record.passwordHash, password.text);
  else
    VerifyNothing(password.text);  // an unknown name takes as long as a wrong password
  if (!right) {
    io.out.Echo("Wrong name or password.\n");
    return Try::kWrong;
  }
  if (record.alias.empty()) record.alias = record.name;
  caller = record;
  io.log("login: " + EscapedForLog(record.name) + (io.peer.empty() ? "" : " from " + io.peer));
  return Try::kRight;
}

}  // namespace

LoginOutcome LogIn(LoginIo& given, UserBase& users, const LoginSettings& settings,
                   LoginRecord& caller, std::string& error) {
  // CR LF and CR NUL are one Enter, whoever gives the keys: a line feed left
  // behind would end the next line at once and show the password typed
  // after it as a name.
  LoginIo io = given;
  bool afterCr = false;
  io.keys = [&] {
    int key = given.keys();
    if (afterCr && (key == '\n' || key == '\0')) key = given.keys();
    afterCr = key == '\r';
    return key;
  };
  std::vector<std::string> tried;
  for (int attempt = 1; attempt <= kLoginTries; ++attempt) {
    switch (OneTry(io, users, settings, caller, tried, error)) {
      case Try::kRight:
        return LoginOutcome::kLoggedIn;
      case Try::kGone:
        return LoginOutcome::kGone;
      case Try::kFailed:
        io.out.Flush();
        return LoginOutcome::kFailed;
      case Try::kWrong:
        io.out.Flush();
        io.wait(kLoginDelaySeconds << (attempt - 1));
        break;
    }
  }
  io.out.Echo("Three wrong tries. Goodbye.\n");
  io.out.Flush();
  std::string names;
  for (const std::string& name : tried) names += (names.empty() ? "" : ", ") + name;
  io.log("login refused after three wrong tries (" + names + ")" +
         (io.peer.empty() ? "" : " from " + io.peer));
  return LoginOutcome::kRefused;
}
