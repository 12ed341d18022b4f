// The caller's line relayed to a transfer program on a socket connection:
// the program gets one end of a socketpair, and what comes between it and
// the caller goes over at once in both directions, telnet-decoded towards
// the program and with 0xFF doubled towards the caller, 8-bit clean and
// without CR/LF translation. The telnet codec of the key input is used, so
// option talk during the transfer is answered as at a prompt. A line that
// closes ends the program as a lost carrier does; so does a transfer in
// which no data moves either way for the idle limit.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

class TerminalInput;

class TransferRelay {
 public:
  // `programFd` is bbshost's end of the program's socketpair;
  // `idleSeconds` 0 for no idle limit.
  TransferRelay(TerminalInput& caller, int programFd, int idleSeconds);

  // Relays until the program `pid` has ended, and waits for it: false when
  // it could not be waited for, else its wait status in `status`. Keys the
  // caller typed before the transfer go to the program first.
  bool Run(pid_t pid, int& status);

  bool callerGone() const { return callerGone_; }
  bool idleEnded() const { return idleEnded_; }

  // Bytes held at most in each direction: a side that does not read stops
  // the other side being read, never grows the host's memory.
  static constexpr size_t kBufferBytes = 256 * 1024;

 private:
  struct Flow {
    std::string bytes;
    size_t sent = 0;
    size_t waiting() const { return bytes.size() - sent; }
    bool HasRoom() const { return waiting() < kBufferBytes; }
  };
  // A read from either side: false when that side has closed.
  bool ReadCaller();
  bool ReadProgram();
  bool WriteTo(int fd, Flow& flow);
  void EndProgram(pid_t pid, int signal, int pidFd);
  void DrainProgram(long untilMs);

  TerminalInput& caller_;
  int programFd_;
  long idleMs_;
  Flow toProgram_, toCaller_;
  bool programOpen_ = true;
  bool moved_ = false;  // data came from either side in this pass
  bool callerGone_ = false, idleEnded_ = false;
};
