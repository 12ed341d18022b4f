// Keys from the caller's connection: raw mode on a tty (no echo, no line
// buffering, no signals from keys), restored on every way out, and the end of
// the connection noticed (end of input, a hang-up signal). On a socket the
// client's telnet commands are taken out.
#pragma once

class TerminalInput {
 public:
  explicit TerminalInput(int fd);
  ~TerminalInput();

  // Puts a tty into raw mode and arranges for it to be restored at exit and
  // on fatal signals; nothing for other connections.
  void EnterRawMode();
  // Gives the tty its original mode back (again raw with EnterRawMode).
  void Restore();

  // A key within `timeoutMs` (-1 waits for ever): the byte, 0 when none came,
  // -1 when the caller is gone. A line feed or NUL right after a carriage
  // return is the same Enter and is skipped, and so are the escape sequences
  // of cursor and function keys.
  int ReadKey(int timeoutMs);
  // True when the caller hung up; also polls for a hang-up without reading,
  // at most once every kGonePollMs (a hang-up signal is seen at once).
  bool Gone();
  static constexpr long kGonePollMs = 20;
  // Ends reading: every later read finds the caller gone.
  void MarkGone() { gone_ = true; }
  int fd() const { return fd_; }

 private:
  int fd_;
  bool gone_ = false;
  long lastPollMs_ = -1;  // when Gone() last polled, on the coarse monotonic clock
  bool SkipEscapeSequence();
  bool SkipTelnetCommand();
  // The next byte if it comes within the time, else -1.
  int ReadFollowing(int timeoutMs);

  bool afterCr_ = false;
  int pending_ = -1;     // a key read behind a lone ESC
  bool telnet_ = false;  // a socket speaks telnet: its commands are no keys
};

// Set by the hang-up signal (and by a terminate signal).
bool HangupSignalled();
// Installs the handlers for SIGHUP and SIGTERM, ignores SIGPIPE.
void InstallHangupHandlers();
