// Starting a host program for the program runner: its descriptors, working
// directory and environment, its own process group (the caller's terminal
// handed to it inside a transfer), the wait, and the time limit.
#include "host/terminal/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

// Waits for the child; with a limit, kills its process group once it is over.
// False when the child cannot be waited for.
bool WaitForChild(pid_t pid, int timeLimitSeconds, int logFd, int& status) {
  if (timeLimitSeconds <= 0) {
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  // The end is waited for on a descriptor of the child, so that it is seen
  // at once; without one (an old kernel) the wait looks every 10 ms.
  int endFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  const long limitMs = timeLimitSeconds * 1000L;
  bool killed = false, waited = false;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      waited = true;
      break;
    }
    if (done < 0 && errno != EINTR) break;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long passedMs = (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
    if (!killed && passedMs >= limitMs) {
      Note(logFd, "time limit reached: killing the program");
      kill(-pid, SIGKILL);
      killed = true;
    }
    if (endFd >= 0) {
      // Woken by the end, by a signal, or when the limit is reached.
      pollfd end{endFd, POLLIN, 0};
      long waitMs = limitMs - passedMs + 1;
      poll(&end, 1, killed ? -1 : static_cast<int>(waitMs < 60000 ? waitMs : 60000));
    } else {
      timespec step{0, 10 * 1000 * 1000};
      nanosleep(&step, nullptr);
    }
  }
  if (endFd >= 0) close(endFd);
  return waited;
}

// Starts a program that does not take over the terminal without copying the
// host's memory: the host waits until the child has run exec. Its own process
// group, the default signal actions and mask, descriptors 0 to 2 and nothing
// else, as for a forked start. 0, or the error of the start.
int SpawnChild(std::vector<char*>& argv, std::vector<char*>& env, int childIn, int childOut,
               int childErr, const std::string& workDir, pid_t& pid) {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  if (int e = posix_spawnattr_init(&attr)) return e;
  if (int e = posix_spawn_file_actions_init(&actions)) {
    posix_spawnattr_destroy(&attr);
    return e;
  }
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTTOU, SIGTTIN, SIGTSTP, SIGCHLD})
    sigaddset(&defaults, sig);
  sigemptyset(&none);
  // Each descriptor goes to its place through a copy above all three, so
  // that one already sitting at 0, 1 or 2 is not overwritten before it is used.
  int above = std::max({childIn, childOut, childErr, 2}) + 1;
  int e = posix_spawnattr_setflags(
      &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (e == 0) e = posix_spawnattr_setpgroup(&attr, 0);
  if (e == 0) e = posix_spawnattr_setsigdefault(&attr, &defaults);
  if (e == 0) e = posix_spawnattr_setsigmask(&attr, &none);
  if (e == 0) e = posix_spawn_file_actions_adddup2(&actions, childIn, above);
  if (e == 0) e = posix_spawn_file_actions_adddup2(&actions, childOut, above + 1);
  if (e == 0) e = posix_spawn_file_actions_adddup2(&actions, childErr, above + 2);
  for (int fd = 0; fd < 3 && e == 0; ++fd)
    e = posix_spawn_file_actions_adddup2(&actions, above + fd, fd);
  if (e == 0 && !workDir.empty())
    e = posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  if (e == 0) e = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (e == 0) e = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return e;
}

}  // namespace

int RunPreparedProgram(const PreparedProgram& program, const RunOptions& options) {
  if (!program.error.empty()) {
    Note(options.logFd, "cannot run: " + program.error);
    return kRunNotStarted;
  }
  Note(options.logFd, "run: " + Joined(program.argv));
  int inputFd = -1, outputFd = -1;
  if (!program.input.empty() && (inputFd = OpenRedirection(program.input, false, false)) < 0) {
    Note(options.logFd, "cannot open " + program.input + ": " + std::strerror(errno));
    return kRunNotStarted;
  }
  if (!program.output.empty() &&
      (outputFd = OpenRedirection(program.output, true, program.append)) < 0) {
    Note(options.logFd, "cannot open " + program.output + ": " + std::strerror(errno));
    if (inputFd >= 0) close(inputFd);
    return kRunNotStarted;
  }
  int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);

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
  bool foreground = options.foregroundTerminal && options.inputFd >= 0 && inputFd < 0 &&
                    isatty(options.inputFd) && tcgetpgrp(options.inputFd) == getpgrp();
  int terminalFd = options.inputFd;

  // The program's own time, from its start until it has been waited for: the
  // log line of its end gives it, so a sysop sees what each program costs.
  timespec started;
  clock_gettime(CLOCK_MONOTONIC, &started);
  pid_t pid = -1;
  int childErrno = 0;
  ssize_t got = 0;
  if (!foreground) {
    childErrno = SpawnChild(argv, env, childIn, childOut, childErr, program.workDir, pid);
    for (int fd : {inputFd, outputFd, nullFd})
      if (fd >= 0) close(fd);
    if (childErrno != 0) {
      Note(options.logFd, "cannot start " + program.argv[0] + ": " + std::strerror(childErrno));
      return kRunNotStarted;
    }
  } else {
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) < 0) {
      Note(options.logFd, std::string("cannot run: ") + std::strerror(errno));
      for (int fd : {inputFd, outputFd, nullFd})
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
           {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTTOU, SIGTTIN, SIGTSTP, SIGCHLD})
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
    for (int fd : {inputFd, outputFd, nullFd})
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
  bool waited = options.waitForChild
                    ? options.waitForChild(pid, status)
                    : WaitForChild(pid, options.timeLimitSeconds, options.logFd, status);
  timespec ended;
  clock_gettime(CLOCK_MONOTONIC, &ended);
  double ms = (ended.tv_sec - started.tv_sec) * 1e3 + (ended.tv_nsec - started.tv_nsec) / 1e6;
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
  if (!waited)
    result = kRunNotStarted;
  else if (WIFEXITED(status))
    result = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result = kRunKilledBase + WTERMSIG(status);
  else
    result = kRunNotStarted;
  char took[32];
  std::snprintf(took, sizeof took, " after %.3f ms", ms);
  Note(options.logFd, "exit " + std::to_string(result) + took);
  return result;
}
