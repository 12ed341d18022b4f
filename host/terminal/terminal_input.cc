// Terminal input; see terminal_input.h.
#include "host/terminal/terminal_input.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

volatile sig_atomic_t gHangup = 0;

// The tty mode to restore; kept where signal handlers and atexit reach it.
struct SavedMode {
  int fd = -1;
  bool saved = false;
  termios mode{};
} gSaved;

void RestoreSaved() {
  if (gSaved.saved) tcsetattr(gSaved.fd, TCSAFLUSH, &gSaved.mode);
}

void OnHangup(int) {
  gHangup = 1;
  RestoreSaved();
}

void OnFatal(int sig) {
  RestoreSaved();
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

bool HangupSignalled() { return gHangup != 0; }

void InstallHangupHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnHangup;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a blocked read or wait comes back
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) signal(sig, OnFatal);
}

TerminalInput::TerminalInput(int fd) : fd_(fd) {
  struct stat st;
  telnet_ = fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

int TerminalInput::ReadFollowing(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  unsigned char c;
  if (poll(&p, 1, timeoutMs) != 1 || read(fd_, &c, 1) != 1) return -1;
  return c;
}

bool TerminalInput::SkipTelnetCommand() {
  // IAC IAC is a data byte 0xFF; option talk (IAC WILL/WONT/DO/DONT x) and
  // subnegotiations (IAC SB ... IAC SE) are the client's, not keys.
  constexpr int kSe = 240, kSb = 250, kWill = 251, kDont = 254, kIac = 255;
  int command = ReadFollowing(500);
  if (command == kIac) return false;
  if (command >= kWill && command <= kDont) {
    ReadFollowing(500);
  } else if (command == kSb) {
    for (int previous = 0, c; (c = ReadFollowing(500)) >= 0; previous = c) {
      if (previous == kIac && c == kSe) break;
    }
  }
  return true;
}

TerminalInput::~TerminalInput() { Restore(); }

void TerminalInput::EnterRawMode() {
  if (!isatty(fd_)) return;
  termios mode;
  if (tcgetattr(fd_, &mode) != 0) return;
  if (!gSaved.saved) {
    gSaved.fd = fd_;
    gSaved.mode = mode;
    gSaved.saved = true;
    std::atexit(RestoreSaved);
  }
  cfmakeraw(&mode);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSANOW, &mode);
}

void TerminalInput::Restore() {
  if (gSaved.saved && gSaved.fd == fd_) tcsetattr(fd_, TCSADRAIN, &gSaved.mode);
}

bool TerminalInput::Gone() {
  if (gone_ || gHangup) return gone_ = true;
  // The module asks after nearly every service call; a poll each time costs
  // more than the rest of a cheap call, and a line that dropped a few
  // milliseconds ago is as well found on the next ask.
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  long nowMs = now.tv_sec * 1000L + now.tv_nsec / 1000000L;
  if (lastPollMs_ >= 0 && nowMs - lastPollMs_ < kGonePollMs) return false;
  lastPollMs_ = nowMs;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN))
    gone_ = true;
  return gone_;
}

int TerminalInput::ReadKey(int timeoutMs) {
  if (pending_ >= 0) {
    int c = pending_;
    pending_ = -1;
    return c;
  }
  for (;;) {
    if (gone_ || gHangup) {
      gone_ = true;
      return -1;
    }
    // Wait in slices, so that a hang-up signal is seen at once.
    int slice = timeoutMs < 0 || timeoutMs > 200 ? 200 : timeoutMs;
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, slice);
    if (ready < 0) {
      if (errno == EINTR) continue;
      gone_ = true;
      return -1;
    }
    if (ready == 0) {
      if (timeoutMs >= 0) {
        timeoutMs -= slice;
        if (timeoutMs <= 0) return 0;
      }
      continue;
    }
    unsigned char c;
    ssize_t n = read(fd_, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      gone_ = true;
      return -1;
    }
    if (afterCr_ && (c == '\n' || c == '\0')) {
      afterCr_ = false;
      continue;
    }
    if (telnet_ && c == 0xFF && SkipTelnetCommand()) continue;
    afterCr_ = c == '\r';
    if (c == 0x1B && SkipEscapeSequence()) continue;
    return c;
  }
}

bool TerminalInput::SkipEscapeSequence() {
  // A cursor or function key arrives as ESC [ ... final or ESC O final, all
  // at once; a lone ESC has nothing behind it.
  auto next = [this] { return ReadFollowing(30); };
  int c = next();
  if (c == '[' || c == 'O') {
    for (int i = 0; i < 16; ++i) {
      c = next();
      if (c < 0 || (c >= 0x40 && c <= 0x7E)) return true;
    }
    return true;
  }
  if (c >= 0) pending_ = c;
  return false;
}
