// Starting a host program for the program runner: its descriptors, working
// directory and environment, its own process group (the caller's terminal
// handed to it inside a transfer), the wait, and the time limit.
#include "host/terminal/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/log_text.h"
#include "host/terminal/tree_measure.h"

extern char** environ;

namespace {

void Note(int fd, const std::string& text) {
  if (fd < 0) return;
  std::string line = text + "\n";
  if (write(fd, line.data(), line.size()) < 0) {
    // The log is best effort.
  }
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) {
    if (!text.empty()) text += ' ';
    text += w;
  }
  return text;
}

int OpenRedirection(const std::string& path, bool output, bool append) {
  int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
  if (output)
    flags |= O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
  else
    flags |= O_RDONLY;
  return open(path.c_str(), flags, 0644);
}

// /dev/null for the standard descriptors a child has no other use for,
// opened once. Before each use it is checked to be that device still: a
// number closed behind the runner's back may name another file by now (which
// is then left alone). -1 when it cannot be opened.
int NullDevice() {
  static std::mutex mutex;
  static int fd = -1;
  static struct stat opened;
  std::lock_guard<std::mutex> lock(mutex);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == opened.st_rdev &&
      st.st_ino == opened.st_ino && st.st_dev == opened.st_dev)
    return fd;
  fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd >= 0 && fstat(fd, &opened) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

long MillisecondsSince(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// Output of a program on its way into the host's log: whole lines, control
// bytes escaped, so no program can forge or hide a line of the log. The whole
// lines of one block of output go to the log in one write.
class LogLines {
 public:
  explicit LogLines(int logFd) : logFd_(logFd) {}
  void Add(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      if (data[i] == '\n') {
        Emit();
      } else {
        pending_ += data[i];
        if (pending_.size() >= kLongest) Emit();
      }
    }
    Write();
  }
  void Finish() {
    if (!pending_.empty()) Emit();
    Write();
  }

 private:
  static constexpr size_t kLongest = 4096;
  void Emit() {
    ready_ += EscapeControlBytes(pending_);
    ready_ += '\n';
    pending_.clear();
  }
  void Write() {
    if (logFd_ >= 0 && !ready_.empty() && write(logFd_, ready_.data(), ready_.size()) < 0) {
      // The log is best effort.
    }
    ready_.clear();
  }
  int logFd_;
  std::string pending_;
  std::string ready_;  // whole lines not yet written
};

// One read of a program's output pipe into its log lines: false once the
// pipe is closed on the program's side. A block as large as the pipe holds,
// so that one read takes all that gathered.
bool PassOn(int pipeFd, LogLines& lines) {
  char block[65536];
  ssize_t n = read(pipeFd, block, sizeof block);
  if (n > 0) lines.Add(block, static_cast<size_t>(n));
  return n != 0 && !(n < 0 && errno != EINTR && errno != EAGAIN);
}

// Reads a program's output pipe into the log on a thread of its own while
// the program is waited for some other way (a transfer's relay).
class LogPipeDrain {
 public:
  LogPipeDrain(int pipeFd, int logFd) : pipeFd_(pipeFd), lines_(logFd) {
    if (pipeFd_ < 0) return;
    // Signals stay with the host's own thread, where they are looked for.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    thread_ = std::thread([this] { Drain(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  ~LogPipeDrain() { Finish(); }
  LogPipeDrain(const LogPipeDrain&) = delete;
  LogPipeDrain& operator=(const LogPipeDrain&) = delete;

  // Once the program has ended: the rest of its output, then the last line.
  void Finish() {
    if (!thread_.joinable()) return;
    ended_ = true;
    thread_.join();
    close(pipeFd_);
    lines_.Finish();
  }

 private:
  void Drain() {
    timespec endedAt{};
    bool ending = false;
    for (;;) {
      pollfd p{pipeFd_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && !PassOn(pipeFd_, lines_)) return;
      if (!ended_) continue;
      // A process that slipped out of the group cannot hold the end up long.
      if (!ending) clock_gettime(CLOCK_MONOTONIC, &endedAt);
      ending = true;
      if (MillisecondsSince(endedAt) >= 200) return;
    }
  }
  int pipeFd_;
  LogLines lines_;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

// The watched directories of one run against the unpack limits.
class UnpackWatch {
 public:
  UnpackWatch(const std::vector<std::string>& dirs, const ProgramLimits& limits) : limits_(limits) {
    if (limits.unpackedBytes == 0 && limits.unpackedEntries == 0 && limits.unpackedDepth == 0)
      return;
    for (const std::string& dir : dirs) {
      TreeSize size;
      if (MeasureTree(dir, DepthLimit(), size)) watched_.push_back({dir, size});
    }
  }
  bool active() const { return !watched_.empty(); }
  // Why the directories are over a limit now; empty while they are not.
  std::string Over() const {
    for (const auto& [dir, before] : watched_) {
      TreeSize now;
      if (!MeasureTree(dir, DepthLimit(), now)) continue;
      auto grown = [](uint64_t after, uint64_t start) { return after > start ? after - start : 0; };
      if (limits_.unpackedEntries && grown(now.entries, before.entries) > limits_.unpackedEntries)
        return "more than " + std::to_string(limits_.unpackedEntries) + " entries in " + dir;
      if (limits_.unpackedBytes && grown(now.bytes, before.bytes) > limits_.unpackedBytes)
        return "more than " + std::to_string(limits_.unpackedBytes) + " bytes in " + dir;
      if (limits_.unpackedDepth && now.depth > limits_.unpackedDepth)
        return "more than " + std::to_string(limits_.unpackedDepth) + " levels in " + dir;
    }
    return {};
  }

 private:
  // Deeper than this the walk need not go: past the limit is enough to know.
  int DepthLimit() const { return limits_.unpackedDepth > 0 ? limits_.unpackedDepth : 256; }
  ProgramLimits limits_;
  std::vector<std::pair<std::string, TreeSize>> watched_;
};

// True once the child has ended; it is left unreaped, so its process group
// cannot be taken by another process before it is killed.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0)
    return errno != EINTR;
  return info.si_pid == pid;
}

// Waits for the child while its output goes into the log; kills its process
// group at the time limit or when an unpack grows past its limits, and in
// any case once the child has ended, so nothing it started outlives it.
// False when the child cannot be waited for; `stopped` says why it was
// killed, empty when it ended by itself.
bool WaitForChild(pid_t pid, const RunOptions& options, int outputPipe, UnpackWatch& watch,
                  int& status, std::string& stopped, timespec& waitedAt) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  // The end is waited for on a descriptor of the child, so that it is seen
  // at once; without one (an old kernel) the wait looks every 10 ms.
  int endFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  const long limitMs = options.timeLimitSeconds * 1000L;
  constexpr long kWatchEveryMs = 100;
  long nextWatchMs = kWatchEveryMs;
  // While the program runs its output is read at most this often: a program
  // that writes line by line then wakes the host once for many lines, and
  // the pipe holds what gathers meanwhile. Its end is seen at once.
  constexpr long kGatherOutputMs = 10;
  long outputDueMs = 0;
  LogLines lines(options.logFd);
  // True when the child may have ended: its descriptor says so, or there
  // is none to ask, or the wait was cut short.
  auto readOutput = [&](int timeoutMs, bool gather) {
    bool outputDue = !gather || MillisecondsSince(start) >= outputDueMs;
    pollfd fds[2] = {{endFd, POLLIN, 0}, {outputDue ? outputPipe : -1, POLLIN, 0}};
    int got = poll(fds, 2, timeoutMs);
    if (got > 0 && fds[1].fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      if (!PassOn(outputPipe, lines)) {
        close(outputPipe);
        outputPipe = -1;
      }
      outputDueMs = MillisecondsSince(start) + kGatherOutputMs;
    }
    return endFd < 0 || got < 0 || fds[0].revents != 0;
  };
  // With a descriptor of the child, its end is asked for once that says so.
  bool mayHaveEnded = endFd < 0;
  while (!(mayHaveEnded && HasEnded(pid))) {
    long passedMs = MillisecondsSince(start);
    if (stopped.empty() && limitMs > 0 && passedMs >= limitMs) stopped = "time limit reached";
    if (stopped.empty() && watch.active() && passedMs >= nextWatchMs) {
      stopped = watch.Over();
      nextWatchMs = passedMs + kWatchEveryMs;
    }
    if (!stopped.empty()) {
      kill(-pid, SIGKILL);
      // The group is gone; no more limits to look after.
      watch = UnpackWatch({}, {});
    }
    long waitMs = 60000;
    if (stopped.empty() && limitMs > 0) waitMs = std::min(waitMs, limitMs - passedMs + 1);
    if (stopped.empty() && watch.active()) waitMs = std::min(waitMs, nextWatchMs - passedMs + 1);
    if (endFd < 0) waitMs = std::min(waitMs, 10L);
    if (outputPipe >= 0 && outputDueMs > passedMs)
      waitMs = std::min(waitMs, outputDueMs - passedMs);
    mayHaveEnded = readOutput(static_cast<int>(std::max(waitMs, 0L)), true);
  }
  // Whatever the program left running goes with it.
  kill(-pid, SIGKILL);
  if (endFd >= 0) close(endFd);
  endFd = -1;
  // The rest of the output; a process that slipped out of the group cannot
  // hold the wait up for long.
  timespec drained;
  clock_gettime(CLOCK_MONOTONIC, &drained);
  while (outputPipe >= 0 && MillisecondsSince(drained) < 200) readOutput(50, false);
  if (outputPipe >= 0) close(outputPipe);
  lines.Finish();
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // The program's time ends here; the last measure of the watched
  // directories is the host's work.
  clock_gettime(CLOCK_MONOTONIC, &waitedAt);
  if (stopped.empty() && watch.active()) stopped = watch.Over();
  return true;
}

// What the child needs between its start and exec. It shares the host's
// memory until exec (vfork), so it only makes system calls and writes its
// error here.
struct ChildStart {
  char** argv;
  char** env;
  int in, out, err;
  const char* workDir;  // nullptr: the host's
  bool ownSession;
  ProgramLimits limits;
  pid_t host;  // the process that starts it
  volatile int error = 0;
};

void LimitResource(int resource, uint64_t soft, uint64_t hard) {
  if (soft == 0) return;
  rlimit limit{static_cast<rlim_t>(soft), static_cast<rlim_t>(hard)};
  setrlimit(resource, &limit);
}

[[noreturn]] __attribute__((noinline)) void ExecChild(ChildStart& s) {
  // A host that is killed cannot end the program's group; the program at
  // least ends with it, so a packer of a killed run does not go on writing
  // in the node's directories while the next run on the node uses them.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != s.host) _exit(kRunNotStarted);
  if (s.ownSession ? setsid() < 0 : setpgid(0, 0) < 0) {
    s.error = errno;
    _exit(kRunNotStarted);
  }
  const ProgramLimits& l = s.limits;
  // Past the soft processor limit SIGXCPU ends it; the hard one a little
  // later kills it for sure.
  LimitResource(RLIMIT_CPU, static_cast<uint64_t>(l.cpuSeconds),
                static_cast<uint64_t>(l.cpuSeconds) + 5);
  LimitResource(RLIMIT_AS, l.memoryBytes, l.memoryBytes);
  LimitResource(RLIMIT_FSIZE, l.fileBytes, l.fileBytes);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &standard, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Each descriptor goes to its place straight when all three lie above 2;
  // else through a copy above all three, so that one already sitting at 0, 1
  // or 2 is not overwritten before it is used.
  bool placed;
  if (s.in > 2 && s.out > 2 && s.err > 2) {
    placed = dup2(s.in, 0) >= 0 && dup2(s.out, 1) >= 0 && dup2(s.err, 2) >= 0;
  } else {
    int above = std::max({s.in, s.out, s.err, 2}) + 1;
    placed = dup2(s.in, above) >= 0 && dup2(s.out, above + 1) >= 0 && dup2(s.err, above + 2) >= 0 &&
             dup2(above, 0) >= 0 && dup2(above + 1, 1) >= 0 && dup2(above + 2, 2) >= 0;
  }
  if (!placed || (s.workDir != nullptr && chdir(s.workDir) < 0)) {
    s.error = errno;
    _exit(kRunNotStarted);
  }
  if (close_range(3, ~0U, 0) != 0) {
    for (int fd = 3; fd < 1024; ++fd) close(fd);
  }
  execve(s.argv[0], s.argv, s.env);
  s.error = errno;
  _exit(kRunNotStarted);
}

// Starts a program that does not take over the terminal without copying the
// host's memory: the host waits until the child has run exec. 0, or the
// error of the start.
int SpawnChild(ChildStart& start, pid_t& pid) {
  // No handler of the host may run in the child while it shares the memory.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pid = vfork();
  if (pid == 0) ExecChild(start);
  int error = pid < 0 ? errno : 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (error != 0) return error;
  if (start.error != 0) {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return start.error;
  }
  return 0;
}

}  // namespace

int RunPreparedProgram(const PreparedProgram& program, const RunOptions& options) {
  if (!program.error.empty()) {
    Note(options.logFd, "cannot run: " + program.error);
    return kRunNotStarted;
  }
  Note(options.logFd, "run: " + EscapeControlBytes(Joined(program.argv)));
  int inputFd = -1, outputFd = -1;
  if (!program.input.empty() && (inputFd = OpenRedirection(program.input, false, false)) < 0) {
    Note(options.logFd,
         "cannot open " + EscapeControlBytes(program.input) + ": " + std::strerror(errno));
    return kRunNotStarted;
  }
  if (!program.output.empty() &&
      (outputFd = OpenRedirection(program.output, true, program.append)) < 0) {
    Note(options.logFd,
         "cannot open " + EscapeControlBytes(program.output) + ": " + std::strerror(errno));
    if (inputFd >= 0) close(inputFd);
    return kRunNotStarted;
  }
  int nullFd = NullDevice();

  // Everything the child needs is made before the fork.
  std::vector<char*> argv;
  for (const std::string& w : program.argv) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  std::string driveVariable = "UPSIEVE_DRIVES=" + program.driveMap;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    if (program.dosProgram && std::strncmp(*e, "UPSIEVE_DRIVES=", 15) == 0) continue;
    env.push_back(*e);
  }
  if (program.dosProgram) env.push_back(const_cast<char*>(driveVariable.c_str()));
  env.push_back(nullptr);
  int childIn = inputFd >= 0 ? inputFd : options.inputFd >= 0 ? options.inputFd : nullFd;
  int childOut = outputFd >= 0 ? outputFd : options.outputFd >= 0 ? options.outputFd : nullFd;
  int childErr = options.errorFd >= 0    ? options.errorFd
                 : options.outputFd >= 0 ? options.outputFd
                                         : nullFd;
  // Output meant for the log comes through a pipe, so it can be escaped.
  int logPipe[2] = {-1, -1};
  if ((options.outputToLog || options.errorToLog) && options.logFd >= 0 &&
      pipe2(logPipe, O_CLOEXEC) == 0) {
    if (options.outputToLog && outputFd < 0) childOut = logPipe[1];
    childErr = logPipe[1];
  }
  bool foreground = options.foregroundTerminal && options.inputFd >= 0 && inputFd < 0 &&
                    isatty(options.inputFd) && tcgetpgrp(options.inputFd) == getpgrp();
  int terminalFd = options.inputFd;

  // The watched directories are measured first: that is the host's work.
  UnpackWatch watch(program.watchedDirs, options.limits);
  // The program's own time, from its start until it has been waited for: the
  // log line of its end gives it, so a sysop sees what each program costs.
  timespec started;
  clock_gettime(CLOCK_MONOTONIC, &started);
  pid_t pid = -1;
  int childErrno = 0;
  ssize_t got = 0;
  if (!foreground) {
    ChildStart start{argv.data(),
                     env.data(),
                     childIn,
                     childOut,
                     childErr,
                     program.workDir.empty() ? nullptr : program.workDir.c_str(),
                     options.ownSession,
                     options.limits,
                     getpid()};
    childErrno = SpawnChild(start, pid);
    for (int fd : {inputFd, outputFd, logPipe[1]})
      if (fd >= 0) close(fd);
    if (childErrno != 0) {
      if (logPipe[0] >= 0) close(logPipe[0]);
      Note(options.logFd, "cannot start " + EscapeControlBytes(program.argv[0]) + ": " +
                              std::strerror(childErrno));
      return kRunNotStarted;
    }
  } else {
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) < 0) {
      Note(options.logFd, std::string("cannot run: ") + std::strerror(errno));
      for (int fd : {inputFd, outputFd, logPipe[0], logPipe[1]})
        if (fd >= 0) close(fd);
      return kRunNotStarted;
    }
    // A program in the foreground takes the terminal itself before exec.
    pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(terminalFd, getpid());
      for (int sig :
           {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTTOU, SIGTTIN, SIGTSTP, SIGCHLD, SIGXFSZ})
        signal(sig, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      // Each descriptor goes to its place through a copy above 2, so that one
      // already sitting at 0, 1 or 2 is not overwritten before it is used.
      int in = fcntl(childIn, F_DUPFD, 10), out = fcntl(childOut, F_DUPFD, 10),
          err = fcntl(childErr, F_DUPFD, 10);
      if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
          (!program.workDir.empty() && chdir(program.workDir.c_str()) < 0)) {
        int e = errno;
        if (write(errorPipe[1], &e, sizeof e) < 0) _exit(kRunNotStarted);
        _exit(kRunNotStarted);
      }
      // Every other descriptor is closed; the error pipe closes itself on exec.
      unsigned keep = static_cast<unsigned>(errorPipe[1]);
      bool closed = keep < 3 ? close_range(3, ~0U, 0) == 0
                             : (keep == 3 || close_range(3, keep - 1, 0) == 0) &&
                                   close_range(keep + 1, ~0U, 0) == 0;
      if (!closed) {
        for (int fd = 3; fd < 1024; ++fd)
          if (fd != errorPipe[1]) close(fd);
      }
      execve(argv[0], argv.data(), env.data());
      int e = errno;
      if (write(errorPipe[1], &e, sizeof e) < 0) _exit(kRunNotStarted);
      _exit(kRunNotStarted);
    }
    close(errorPipe[1]);
    for (int fd : {inputFd, outputFd, logPipe[1]})
      if (fd >= 0) close(fd);
    if (pid < 0) {
      close(errorPipe[0]);
      Note(options.logFd, std::string("cannot run: ") + std::strerror(errno));
      return kRunNotStarted;
    }
    setpgid(pid, pid);
    while ((got = read(errorPipe[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
    }
    close(errorPipe[0]);
  }
  int status = 0;
  std::string stopped;
  bool waited = false;
  timespec ended{};
  if (options.waitForChild) {
    LogPipeDrain drain(logPipe[0], options.logFd);
    waited = options.waitForChild(pid, status);
    // Whatever the program left running goes with it.
    kill(-pid, SIGKILL);
    drain.Finish();
    clock_gettime(CLOCK_MONOTONIC, &ended);
  } else {
    waited = WaitForChild(pid, options, logPipe[0], watch, status, stopped, ended);
    if (!waited) clock_gettime(CLOCK_MONOTONIC, &ended);
  }
  // Whole microseconds, rounded, written as milliseconds with three places.
  long long us =
      ((ended.tv_sec - started.tv_sec) * 1000000000LL + ended.tv_nsec - started.tv_nsec + 500) /
      1000;
  if (foreground) {
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &old);
    tcsetpgrp(terminalFd, getpgrp());
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }
  if (got == static_cast<ssize_t>(sizeof childErrno)) {
    Note(options.logFd, "cannot start " + program.argv[0] + ": " + std::strerror(childErrno));
    return kRunNotStarted;
  }
  int result;
  if (!stopped.empty()) Note(options.logFd, EscapeControlBytes(stopped) + ": program stopped");
  if (!waited)
    result = kRunNotStarted;
  else if (!stopped.empty())
    result = kRunKilledBase + SIGKILL;
  else if (WIFEXITED(status))
    result = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result = kRunKilledBase + WTERMSIG(status);
  else
    result = kRunNotStarted;
  std::string fraction = std::to_string(us % 1000);
  Note(options.logFd, "exit " + std::to_string(result) + " after " + std::to_string(us / 1000) +
                          "." + std::string(3 - fraction.size(), '0') + fraction + " ms");
  return result;
}
