// The program runner; see program_runner.h.
#include "host/terminal/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "dos/dos.h"
#include "host/terminal/dos_command_line.h"

extern char** environ;

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Where the last part of a DOS path begins.
size_t LastPartStart(const std::string& path) {
  size_t cut = path.find_last_of("\\:/");
  return cut == std::string::npos ? 0 : cut + 1;
}

bool HasWildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool EntryExists(const std::string& hostPath) {
  struct stat st;
  return !hostPath.empty() && lstat(hostPath.c_str(), &st) == 0;
}

// A host program name resolved on PATH; empty when not found.
std::string FindOnPath(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

std::vector<std::string> SplitBlanks(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// True for a word the module means as a DOS path: one with a mapped drive, a
// backslash or wildcards, or a name with a dot that exists in the current
// directory. Switches (`-x`, `/p`) never are.
bool IsDosPath(const std::string& word, const dos::Machine& machine) {
  if (word.empty() || word[0] == '-' || word[0] == '/') return false;
  if (word.size() >= 2 && word[1] == ':' && std::isalpha(static_cast<unsigned char>(word[0])))
    return !machine.DriveRoot(std::toupper(static_cast<unsigned char>(word[0])) - 'A').empty();
  if (word.find('\\') != std::string::npos || HasWildcards(word)) return true;
  return word.find('.') != std::string::npos && EntryExists(machine.HostPath(word));
}

// Appends the host form of one DOS path word: its matches in DOS order when
// its last part holds wildcards, else its translation.
void AddTranslated(const std::string& word, dos::Machine& machine, std::vector<std::string>& out) {
  size_t last = LastPartStart(word);
  if (HasWildcards(word.substr(last))) {
    std::string dir = word.substr(0, last);
    dos::Machine* previous = &dos::Current();
    dos::SetCurrent(&machine);
    dos::Search search;
    dos::FindData found;
    bool any = false;
    for (bool more = search.First(word, dos::kAttrDirectory, found); more;
         more = search.Next(found)) {
      if (std::strcmp(found.name, ".") == 0 || std::strcmp(found.name, "..") == 0) continue;
      std::string host = machine.HostPath(dir + found.name);
      if (host.empty()) continue;
      out.push_back(host);
      any = true;
    }
    dos::SetCurrent(previous);
    if (any) return;
  }
  std::string host = machine.HostPath(word);
  out.push_back(host.empty() ? word : host);
}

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

}  // namespace

std::vector<std::string> LookUpProgram(const std::string& program, const ProgramMap& programs,
                                       bool& dosProgram) {
  dosProgram = false;
  std::string base = program.substr(LastPartStart(program));
  std::string upper = Upper(base);
  for (const char* ext : {".EXE", ".COM", ".BAT"}) {
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ext) == 0) {
      upper.resize(upper.size() - 4);
      base.resize(base.size() - 4);
      break;
    }
  }
  auto it = programs.find(upper);
  if (it != programs.end()) {
    std::vector<std::string> words = SplitBlanks(it->second.command);
    if (words.empty()) return {};
    words[0] = FindOnPath(words[0]);
    if (words[0].empty()) return {};
    dosProgram = it->second.dos;
    return words;
  }
  if (base.empty() || base.find('/') != std::string::npos) return {};
  std::string found = FindOnPath(base);
  if (found.empty()) found = FindOnPath(Lower(base));
  if (found.empty()) return {};
  return {found};
}

PreparedProgram PrepareProgramLine(const std::string& line, dos::Machine& machine,
                                   const ProgramMap& programs) {
  PreparedProgram prepared;
  DosCommandLine split = SplitDosCommandLine(DropHostFlags(line));
  if (!split.error.empty()) {
    prepared.error = split.error;
    return prepared;
  }
  if (split.words.empty()) {
    prepared.error = "no program named";
    return prepared;
  }
  prepared.argv = LookUpProgram(split.words[0], programs, prepared.dosProgram);
  if (prepared.argv.empty()) {
    prepared.error = "unknown program " + split.words[0];
    return prepared;
  }
  for (size_t i = 1; i < split.words.size(); ++i) {
    const std::string& word = split.words[i];
    if (!prepared.dosProgram && IsDosPath(word, machine))
      AddTranslated(word, machine, prepared.argv);
    else
      prepared.argv.push_back(word);
  }
  for (auto [dosPath, hostPath] :
       {std::pair{&split.input, &prepared.input}, std::pair{&split.output, &prepared.output}}) {
    if (dosPath->empty()) continue;
    *hostPath = machine.HostPath(*dosPath);
    if (hostPath->empty()) {
      prepared.error = "redirection to an unmapped drive: " + *dosPath;
      return prepared;
    }
  }
  prepared.append = split.append;
  prepared.workDir = machine.CurrentHostDir();
  if (prepared.dosProgram) prepared.driveMap = machine.MapText();
  return prepared;
}

namespace {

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
  bool killed = false;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return false;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long passedMs = (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
    if (!killed && passedMs >= timeLimitSeconds * 1000L) {
      Note(logFd, "time limit reached: killing the program");
      kill(-pid, SIGKILL);
      killed = true;
    }
    timespec step{0, 10 * 1000 * 1000};
    nanosleep(&step, nullptr);
  }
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

  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) < 0) {
    Note(options.logFd, std::string("cannot run: ") + std::strerror(errno));
    for (int fd : {inputFd, outputFd, nullFd})
      if (fd >= 0) close(fd);
    return kRunNotStarted;
  }
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (foreground) {
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(terminalFd, getpid());
    }
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTTOU, SIGTTIN, SIGTSTP, SIGCHLD})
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
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != errorPipe[1]) close(fd);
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
  int childErrno = 0;
  ssize_t got;
  while ((got = read(errorPipe[0], &childErrno, sizeof childErrno)) < 0 && errno == EINTR) {
  }
  close(errorPipe[0]);
  int status = 0;
  bool waited = WaitForChild(pid, options.timeLimitSeconds, options.logFd, status);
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
  Note(options.logFd, "exit " + std::to_string(result));
  return result;
}

int RunProgramLine(const std::string& line, dos::Machine& machine, const ProgramMap& programs,
                   const RunOptions& options) {
  return RunPreparedProgram(PrepareProgramLine(line, machine, programs), options);
}
