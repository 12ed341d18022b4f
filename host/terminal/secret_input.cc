// Reading a new password; see secret_input.h.
#include "host/terminal/secret_input.h"

#include <signal.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "host/terminal/login.h"
#include "host/terminal/user_name.h"

namespace {

// The terminal's mode while echo is off, to be given back even when the
// sysop breaks off with Ctrl-C.
struct EchoOff {
  int fd = -1;
  termios mode{};
} gEchoOff;

void RestoreEcho() {
  if (gEchoOff.fd >= 0) tcsetattr(gEchoOff.fd, TCSAFLUSH, &gEchoOff.mode);
}

void OnBreak(int sig) {
  RestoreEcho();
  signal(sig, SIG_DFL);
  raise(sig);
}

// One line without its end; false at the end of input before any byte.
bool ReadLine(int fd, std::string& line) {
  line.clear();
  char c;
  ssize_t n = 0;
  bool any = false;
  while ((n = read(fd, &c, 1)) == 1 && c != '\n') {
    any = true;
    // Far more than any password: the rest of the line is dropped.
    if (line.size() <= kMaxPasswordLength) line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any || n == 1;
}

bool ReadWithoutEcho(int fd, const char* prompt, std::string& line) {
  termios mode;
  if (tcgetattr(fd, &mode) != 0) return false;
  gEchoOff.fd = fd;
  gEchoOff.mode = mode;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, OnBreak);
  termios quiet = mode;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;
  tcsetattr(fd, TCSAFLUSH, &quiet);
  if (write(2, prompt, std::strlen(prompt)) < 0) {
    // The prompt is a courtesy; the line is read all the same.
  }
  bool got = ReadLine(fd, line);
  RestoreEcho();
  gEchoOff.fd = -1;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, SIG_DFL);
  return got;
}

}  // namespace

bool ReadNewPassword(int fd, std::string& password, std::string& error) {
  bool got;
  if (isatty(fd)) {
    std::string again;
    got = ReadWithoutEcho(fd, "New password: ", password) &&
          ReadWithoutEcho(fd, "The same password again: ", again);
    bool same = password == again;
    sodium_memzero(again.data(), again.size());
    if (got && !same) {
      error = "the two passwords differ";
      return false;
    }
  } else {
    got = ReadLine(fd, password);
  }
  if (!got || password.empty()) {
    error = "no password given";
  } else if (HasControlBytes(password)) {
    error = "the password holds control characters";
  } else if (password.size() > kMaxPasswordLength) {
    error = "the password is longer than " + std::to_string(kMaxPasswordLength) + " characters";
  } else {
    return true;
  }
  sodium_memzero(password.data(), password.size());
  return false;
}
