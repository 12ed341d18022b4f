// Terminal input; see terminal_input.h.
#include "host/terminal/terminal_input.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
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

TerminalInput::TerminalInput(int fd, int outFd, bool telnet)
    : fd_(fd), outFd_(outFd), codec_(telnet), heardMs_(NowMs()) {}

TerminalInput::~TerminalInput() { Restore(); }

long TerminalInput::NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

void TerminalInput::Heard() { heardMs_ = NowMs(); }

void TerminalInput::Start() {
  codec_.Offer();
  SendReplies();
}

void TerminalInput::SendReplies() {
  std::string& replies = codec_.replies();
  while (!replies.empty() && !gone_) {
    ssize_t n = send(outFd_, replies.data(), replies.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = write(outFd_, replies.data(), replies.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // sent with the next
    if (n <= 0) {
      gone_ = true;
      return;
    }
    replies.erase(0, static_cast<size_t>(n));
  }
}

std::string TerminalInput::TakeKeys() {
  std::string keys = keys_.substr(next_);
  keys_.clear();
  next_ = 0;
  return keys;
}

bool TerminalInput::ReadAvailable() {
  // A tty or pipe is read a key at a time, so that what follows the last
  // key (a transfer's first bytes) stays for the program that takes the
  // line; a telnet connection is read in blocks and its transfer gets what
  // was read ahead.
  unsigned char bytes[512];
  ssize_t n = read(fd_, bytes, codec_.telnet() ? sizeof bytes : 1);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) {
    gone_ = true;
    return false;
  }
  if (next_ == keys_.size()) {
    keys_.clear();
    next_ = 0;
  }
  size_t before = keys_.size();
  codec_.DecodeKeys(bytes, static_cast<size_t>(n), keys_);
  if (keys_.size() > kMaxKeys) keys_.resize(kMaxKeys);
  if (keys_.size() > before) Heard();
  SendReplies();
  return true;
}

int TerminalInput::LimitReached(long now) const {
  if (endAtMs_ >= 0 && now >= endAtMs_) return kTimeUp;
  if (idleMs_ > 0 && now - heardMs_ >= idleMs_) return kIdle;
  return 0;
}

int TerminalInput::ReadFollowing(int timeoutMs) {
  long until = NowMs() + timeoutMs;
  while (next_ == keys_.size()) {
    long left = until - NowMs();
    if (gone_ || left < 0) return -1;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) != 1 || !ReadAvailable()) return -1;
  }
  return static_cast<unsigned char>(keys_[next_++]);
}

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
  // A socket whose caller closed it reads as its end (POLLRDHUP).
  pollfd p{fd_, POLLIN | POLLRDHUP, 0};
  if (poll(&p, 1, 0) == 1 &&
      ((p.revents & POLLRDHUP) ||
       ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN))))
    gone_ = true;
  return gone_;
}

void TerminalInput::Wait(long ms) {
  long until = NowMs() + ms;
  for (;;) {
    if (gone_ || gHangup) {
      gone_ = true;
      return;
    }
    long left = until - NowMs();
    if (left <= 0) return;
    // In slices, so that a hang-up signal just before the poll is seen soon.
    // Telnet is answered meanwhile; other lines keep their keys unread.
    pollfd p{fd_, static_cast<short>(codec_.telnet() ? POLLIN : 0), 0};
    int ready = poll(&p, 1, static_cast<int>(left < 200 ? left : 200));
    if (ready < 0 && errno != EINTR) gone_ = true;
    if (ready == 1) ReadAvailable();
  }
}

int TerminalInput::ReadKey(int timeoutMs) {
  long until = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
  for (;;) {
    if (gone_ || gHangup) {
      gone_ = true;
      return kGone;
    }
    if (next_ < keys_.size()) {
      int c = static_cast<unsigned char>(keys_[next_++]);
      if (c == 0x1B && SkipEscapeSequence()) continue;
      return c;
    }
    // The wait ends at the time asked, at a limit, or after a slice in
    // which a hang-up signal just before the poll would be missed. What has
    // come is read before a limit or the time is judged.
    long now = NowMs();
    long wait = 200;
    if (until >= 0 && until - now < wait) wait = until - now;
    if (endAtMs_ >= 0 && endAtMs_ - now < wait) wait = endAtMs_ - now;
    if (idleMs_ > 0 && heardMs_ + idleMs_ - now < wait) wait = heardMs_ + idleMs_ - now;
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(wait < 0 ? 0 : wait));
    if (ready < 0 && errno != EINTR) gone_ = true;
    if (ready == 1) ReadAvailable();
    if (next_ < keys_.size()) continue;
    // A caller who sends only what is no key (a flood of NULs or option
    // talk) meets the limits all the same.
    now = NowMs();
    if (int limit = LimitReached(now)) return limit;
    if (until >= 0 && now >= until) return 0;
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
  if (c >= 0) --next_;  // the key behind a lone ESC is read next
  return false;
}
