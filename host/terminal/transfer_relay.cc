// The transfer relay; see transfer_relay.h.
#include "host/terminal/transfer_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "host/terminal/terminal_input.h"

namespace {

// Reads and writes of the relay never block; the descriptors get their own
// mode back afterwards, since the caller's socket may be shared with others.
class NonBlocking {
 public:
  // The flags are read before they are changed, as the destructor needs the old ones. For a
  // descriptor of -1 fcntl fails, flags_ is negative and the object does nothing.
  explicit NonBlocking(int fd) : fd_(fd), flags_(fcntl(fd, F_GETFL)) {
    if (flags_ >= 0) fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);
  }
  ~NonBlocking() {
    if (flags_ >= 0) fcntl(fd_, F_SETFL, flags_);
  }
  // A copy would restore the mode a second time, possibly while the relay still needs it
  // non-blocking.
  NonBlocking(const NonBlocking&) = delete;
  NonBlocking& operator=(const NonBlocking&) = delete;

 private:
  int fd_, flags_;
};

constexpr size_t kReadBytes = 64 * 1024;
// How long a program that is told to end may take before it is killed, and
// how long its last words may take to reach the caller.
constexpr long kEndGraceMs = 2000;

// Waits up to `waitMs` for the program to end, without reaping it. A pidfd becomes readable at the
// exit; without one the state is checked every 10 ms, and once only when `waitMs` is 0.
bool Ended(pid_t pid, int pidFd, int waitMs) {
  if (pidFd >= 0) {
    pollfd p{pidFd, POLLIN, 0};
    return poll(&p, 1, waitMs) == 1;
  }
  for (long waited = 0;; waited += 10) {
    siginfo_t info{};
    // WNOWAIT leaves the wait status in place for the waitpid at the end of Run. With WNOHANG a
    // return of 0 can also mean that nothing has ended yet, so si_pid has to be compared too.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid)
      return true;
    if (waited >= waitMs) return false;
    usleep(10000);
  }
}

}  // namespace

TransferRelay::TransferRelay(TerminalInput& caller, int programFd, int idleSeconds)
    : caller_(caller), programFd_(programFd), idleMs_(idleSeconds * 1000L) {}

// Writes until the flow is empty or the descriptor would block, and the rest waits for a later
// pass. False means that the other side can no longer be written to.
bool TransferRelay::WriteTo(int fd, Flow& flow) {
  while (flow.waiting() > 0) {
    // The program's end is a socket, and MSG_NOSIGNAL turns a closed peer into an error instead of
    // a SIGPIPE for the host.
    ssize_t n = fd == programFd_
                    ? send(fd, flow.bytes.data() + flow.sent, flow.waiting(), MSG_NOSIGNAL)
                    : write(fd, flow.bytes.data() + flow.sent, flow.waiting());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) return false;
    flow.sent += static_cast<size_t>(n);
  }
  if (flow.sent == flow.bytes.size()) {
    flow.bytes.clear();
    flow.sent = 0;
  } else if (flow.sent >= kBufferBytes) {
    // Erasing moves all the bytes that remain, so the sent part is cut off only once it has
    // reached kBufferBytes, not after each partial write.
    flow.bytes.erase(0, flow.sent);
    flow.sent = 0;
  }
  return true;
}

bool TransferRelay::ReadCaller() {
  unsigned char bytes[kReadBytes];
  ssize_t n = read(caller_.fd(), bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return true;
  if (n <= 0) return false;
  moved_ = true;
  caller_.codec().DecodeBinary(bytes, static_cast<size_t>(n), toProgram_.bytes);
  // The codec's answers to option talk go behind the bytes already waiting for the caller, and are
  // cleared so that the next read does not send them again.
  std::string& replies = caller_.codec().replies();
  toCaller_.bytes += replies;
  replies.clear();
  return true;
}

bool TransferRelay::ReadProgram() {
  unsigned char bytes[kReadBytes];
  ssize_t n = read(programFd_, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return true;
  if (n <= 0) return false;
  moved_ = true;
  caller_.codec().Encode(bytes, static_cast<size_t>(n), toCaller_.bytes);
  return true;
}

// The negative pid addresses the whole process group, so children of the program get the signal
// too. A signal other than SIGKILL allows kEndGraceMs for the program to end before SIGKILL
// follows.
void TransferRelay::EndProgram(pid_t pid, int signal, int pidFd) {
  kill(-pid, signal);
  if (signal != SIGKILL && !Ended(pid, pidFd, kEndGraceMs)) kill(-pid, SIGKILL);
}

// Called after the program's exit, when its socket may still hold unread bytes. It ends when the
// program's side is closed and everything has been written, when the caller is gone, or at
// `untilMs`.
void TransferRelay::DrainProgram(long untilMs) {
  // The program's last bytes (the end of the protocol) still go out.
  while (!callerGone_ && TerminalInput::NowMs() < untilMs) {
    if (programOpen_ && toCaller_.HasRoom() && !ReadProgram()) programOpen_ = false;
    if (!WriteTo(caller_.outFd(), toCaller_)) callerGone_ = true;
    if (!programOpen_ && toCaller_.waiting() == 0) return;
    pollfd p{caller_.outFd(), POLLOUT, 0};
    if (toCaller_.waiting() > 0) poll(&p, 1, 50);
  }
}

bool TransferRelay::Run(pid_t pid, int& status) {
  // Gives -1 when the kernel refuses the call; the loop then asks Ended in each pass.
  int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool sameFd = caller_.fd() == caller_.outFd();
  // When input and output share one descriptor, a single guard is enough and the other gets -1.
  NonBlocking programMode(programFd_), inMode(caller_.fd()), outMode(sameFd ? -1 : caller_.outFd());
  // Taken before the first read, so earlier keys stay ahead of what ReadCaller appends.
  toProgram_.bytes = caller_.TakeKeys();
  long lastData = TerminalInput::NowMs();
  bool exited = false;
  while (!exited) {
    if (HangupSignalled()) callerGone_ = true;
    if (callerGone_) {
      EndProgram(pid, SIGHUP, pidFd);
      break;
    }
    long now = TerminalInput::NowMs();
    if (idleMs_ > 0 && now - lastData >= idleMs_) {
      idleEnded_ = true;
      EndProgram(pid, SIGKILL, pidFd);
      break;
    }
    enum { kCallerIn, kCallerOut, kProgram, kEnd };
    pollfd fds[4] = {};
    // With no room the caller is not read, which holds the sender back. poll reports a hang-up or
    // an error even when no events are asked for.
    fds[kCallerIn] = {caller_.fd(), static_cast<short>(toProgram_.HasRoom() ? POLLIN : 0), 0};
    fds[kCallerOut] = {caller_.outFd(), static_cast<short>(toCaller_.waiting() ? POLLOUT : 0), 0};
    short programEvents = toProgram_.waiting() ? POLLOUT : 0;
    if (programOpen_ && toCaller_.HasRoom()) programEvents |= POLLIN;
    // poll skips a negative descriptor, so a program side that has closed does not wake the loop
    // again and again. The relay still runs on until the process itself ends.
    fds[kProgram] = {programOpen_ ? programFd_ : -1, programEvents, 0};
    fds[kEnd] = {pidFd, POLLIN, 0};
    long wait = pidFd >= 0 ? 200 : 20;  // a hang-up signal is seen within a slice
    // Shortens the slice to meet the idle limit: with a limit of 10000 ms, last data at 5000 and
    // now at 14950, it waits 50 ms instead of 200.
    if (idleMs_ > 0 && lastData + idleMs_ - now < wait) wait = lastData + idleMs_ - now;
    int ready = poll(fds, 4, static_cast<int>(wait < 0 ? 0 : wait));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) {
      if (pidFd < 0) exited = Ended(pid, -1, 0);
      continue;
    }
    // Waiting data is read before a hang-up counts, so bytes sent just before the line closed are
    // still taken.
    if (fds[kCallerIn].revents & POLLIN) {
      if (!ReadCaller()) callerGone_ = true;
    } else if (fds[kCallerIn].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      callerGone_ = true;
    }
    if (fds[kProgram].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (toCaller_.HasRoom() && !ReadProgram()) programOpen_ = false;
    }
    if (!WriteTo(programFd_, toProgram_)) toProgram_ = Flow{};  // nobody reads: dropped
    if (!WriteTo(caller_.outFd(), toCaller_)) callerGone_ = true;
    // Only reads set moved_, so writing out a backlog does not restart the idle clock. Bytes the
    // codec keeps to itself, such as option talk, do count.
    if (moved_) lastData = TerminalInput::NowMs();
    moved_ = false;
    if (fds[kEnd].revents & POLLIN) exited = true;
    if (pidFd < 0 && !exited) exited = Ended(pid, -1, 0);
  }
  // Skipped when the program was ended for a lost caller or the idle limit, as those paths leave
  // `exited` false.
  if (exited) DrainProgram(TerminalInput::NowMs() + kEndGraceMs);
  if (callerGone_) caller_.MarkGone();
  if (pidFd >= 0) close(pidFd);
  // Reaps the program on every way out of the loop, and a signal that interrupts the wait only
  // repeats it.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}
