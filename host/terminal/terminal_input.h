// Keys from the caller's connection: raw mode on a tty (no echo, no line
// buffering, no signals from keys), restored on every way out, and the end of
// the connection noticed (end of input, a hang-up signal). On a telnet
// connection the client's commands are answered and taken out. Every wait
// blocks in poll() on the connection, so a waiting node costs nothing; the
// idle limit and the end of the caller's time are seen in the same waits.
#pragma once

#include <string>

#include "host/terminal/telnet_codec.h"

class TerminalInput {
 public:
  // `outFd` takes the answers to the caller's telnet commands.
  TerminalInput(int fd, int outFd, bool telnet);
  explicit TerminalInput(int fd) : TerminalInput(fd, fd, false) {}
  ~TerminalInput();

  // Puts a tty into raw mode and arranges for it to be restored at exit and
  // on fatal signals; nothing for other connections.
  void EnterRawMode();
  // Gives the tty its original mode back (again raw with EnterRawMode).
  void Restore();
  // Sends the telnet offers of a new connection.
  void Start();

  // Results of ReadKey besides a key and 0 (none came in the time).
  static constexpr int kGone = -1;    // the caller is gone
  static constexpr int kIdle = -2;    // nothing from the caller for the idle limit
  static constexpr int kTimeUp = -3;  // the caller's time has run out

  // A key within `timeoutMs` (-1 waits for ever), 0 when none came, or one of
  // the results above. A line feed or NUL right after a carriage return is
  // the same Enter and is skipped, and so are the escape sequences of cursor
  // and function keys.
  int ReadKey(int timeoutMs);
  // Waits `ms` while the connection is served (keys kept for later, telnet
  // answered); returns early when the caller is gone.
  void Wait(long ms);
  // True when the caller hung up; also polls for a hang-up without reading,
  // at most once every kGonePollMs (a hang-up signal is seen at once).
  bool Gone();
  static constexpr long kGonePollMs = 20;
  // Ends reading: every later read finds the caller gone.
  void MarkGone() { gone_ = true; }
  int fd() const { return fd_; }
  int outFd() const { return outFd_; }
  TelnetCodec& codec() { return codec_; }
  // Sends the codec's waiting answers without waiting for a slow caller.
  void SendReplies();
  // The keys read but not yet taken, taken away (they go to a transfer).
  std::string TakeKeys();

  // The idle limit in seconds (0: none): a wait that finds nothing heard from
  // the caller for so long gives kIdle. Keys, and Heard(), restart it.
  void SetIdleLimit(long seconds) { idleMs_ = seconds * 1000; }
  void Heard();
  // The end of the caller's time on the monotonic clock in ms (-1: none).
  void SetEndAt(long monotonicMs) { endAtMs_ = monotonicMs; }
  static long NowMs();

  // Keys kept at most: more typed ahead are dropped.
  static constexpr size_t kMaxKeys = 4096;

 private:
  // Reads what the connection has now; false when the caller is gone.
  bool ReadAvailable();
  int LimitReached(long now) const;
  bool SkipEscapeSequence();
  // The next byte if it comes within the time, else -1.
  int ReadFollowing(int timeoutMs);

  int fd_, outFd_;
  bool gone_ = false;
  long lastPollMs_ = -1;  // when Gone() last polled, on the coarse monotonic clock
  TelnetCodec codec_;
  std::string keys_;  // decoded keys not yet taken
  size_t next_ = 0;
  long idleMs_ = 0, heardMs_ = 0, endAtMs_ = -1;
};

// Set by the hang-up signal (and by a terminate signal).
bool HangupSignalled();
// Installs the handlers for SIGHUP and SIGTERM, ignores SIGPIPE.
void InstallHangupHandlers();
