// Telnet node figures; see telnet_figures.h.
#include "bench/telnet_figures.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_bbs.h"
#include "bench/stopwatch.h"
#include "host/terminal/connection.h"
#include "host/terminal/terminal_input.h"
#include "host/terminal/transfer_relay.h"

namespace fs = std::filesystem;

namespace {

constexpr double kWaitSeconds = 10;
constexpr double kMaxIdleCpuPercent = 1;
constexpr size_t kUploadBytes = 20 << 20;
constexpr double kMaxRelayRatio = 1.2;
// A slow spell of the machine slows the relay's four processes more than
// the plain pair's two; enough pairs that some fall outside one.
constexpr int kTransferRuns = 15;

// Both ends of a TCP connection on loopback: [0] the caller's, [1] the node's.
bool LoopbackPair(int ends[2]) {
  int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bool ok = server >= 0 && bind(server, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            listen(server, 1) == 0 &&
            getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ends[0] = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  ok = ok && ends[0] >= 0 &&
       connect(ends[0], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ends[1] = ok ? accept4(server, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  if (server >= 0) close(server);
  if (!ok || ends[1] < 0) return false;
  // Both ends send at once, as bbshost sets its connection and telnet
  // clients set theirs.
  SendAtOnce(ends[0]);
  SendAtOnce(ends[1]);
  return true;
}

// Reads from `fd` until `text` has come or `seconds` have passed.
bool ReadUntil(int fd, const std::string& text, double seconds) {
  std::string seen;
  double end = Now() + seconds;
  while (seen.find(text) == std::string::npos) {
    int left = static_cast<int>((end - Now()) * 1000);
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, left) != 1) return false;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// bbshost's own CPU time, in per cent of one core, while its caller sits at
// the banner for kWaitSeconds; -1 when the banner did not come.
double IdleCpuPercent(const fs::path& root) {
  BbsLayout layout;
  layout.uploadsPerNode = 0;
  layout.busyMarkers = false;
  layout.indexRecords = 100;
  if (!LayOutBbs(root.string(), layout).empty()) return -1;
  std::string drop = (root / "DOOR32.SYS").string();
  WriteText(drop,
            "2\r\n0\r\n38400\r\nBench BBS\r\n1\r\nBench Caller\r\nBench\r\n20\r\n60\r\n1\r\n1\r\n");
  int ends[2];
  if (!LoopbackPair(ends)) return -1;
  std::string config = (root / "bbshost.toml").string();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(ends[1], 0);
    dup2(ends[1], 1);
    dup2(null, 2);
    execl(BBSHOST_PATH, BBSHOST_PATH, "--config", config.c_str(), "--dropfile", drop.c_str(),
          MODULE_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  double percent = -1;
  if (pid > 0 && ReadUntil(ends[0], "Press Any Key", 30)) {
    double cpu = OwnCpuSeconds(pid), start = Now();
    usleep(static_cast<useconds_t>(kWaitSeconds * 1e6));
    percent = (OwnCpuSeconds(pid) - cpu) / (Now() - start) * 100;
  }
  close(ends[0]);  // the caller hangs up
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  return percent;
}

// A program on one end of a new socketpair, in a process group of its own,
// working in `dir`; the other end in `fd`.
pid_t StartOnSocket(const char* program, const char* argument, const fs::path& dir, int& fd) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    int null = open("/dev/null", O_WRONLY);
    dup2(ends[1], 0);
    dup2(ends[1], 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execlp(program, program, "-b", argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);
  close(ends[1]);
  fd = ends[0];
  return pid;
}

// Waits for a program of a transfer; a failure is named on stderr.
bool ExitedWell(pid_t pid, const char* what) {
  int status = 0;
  bool well = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!well) std::fprintf(stderr, "upsieve_bench: %s ended with status 0x%x\n", what, status);
  return well;
}

// sz and rz on the two ends of one socketpair: seconds, -1 when it failed.
double PlainTransfer(const fs::path& file, const fs::path& into) {
  fs::remove_all(into);
  fs::create_directories(into);
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  double start = Now();
  pid_t pids[2];
  for (int side = 0; side < 2; ++side) {
    pids[side] = fork();
    if (pids[side] == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(ends[side], 0);
      dup2(ends[side], 1);
      dup2(null, 2);
      if (side == 0) {
        if (chdir(file.parent_path().c_str()) != 0) _exit(126);
        execlp("sz", "sz", "-b", file.filename().c_str(), static_cast<char*>(nullptr));
      } else {
        if (chdir(into.c_str()) != 0) _exit(126);
        execlp("rz", "rz", "-b", "-y", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
  }
  close(ends[0]);
  close(ends[1]);
  bool rzWell = ExitedWell(pids[1], "rz on the socketpair");
  bool ok = ExitedWell(pids[0], "sz on the socketpair") && rzWell;
  double seconds = Now() - start;
  return ok && fs::file_size(into / file.filename()) == fs::file_size(file) ? seconds : -1;
}

// The same transfer with bbshost's relay between the caller's loopback TCP
// connection and rz, and the caller's telnet client (the same relay code on
// his side, escaping 0xFF) between sz and the connection.
double RelayedTransfer(const fs::path& file, const fs::path& into) {
  fs::remove_all(into);
  fs::create_directories(into);
  int line[2], done[2];
  if (!LoopbackPair(line) || pipe2(done, O_CLOEXEC) != 0) return -1;
  double start = Now();
  pid_t client = fork();
  if (client == 0) {
    close(line[1]);
    close(done[1]);
    int szFd;
    pid_t sz = StartOnSocket("sz", file.filename().c_str(), file.parent_path(), szFd);
    TerminalInput connection(line[0], line[0], true);
    TransferRelay relay(connection, szFd, 60);
    int status = 0;
    bool sent = sz > 0 && relay.Run(sz, status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The caller stays on the line until the node is done with the transfer,
    // as his terminal does: a line closed early would end rz as a hang-up.
    char rest;
    while (read(done[0], &rest, 1) > 0) {
    }
    _exit(sent ? 0 : 1);
  }
  close(line[0]);
  close(done[0]);
  int rzFd;
  pid_t rz = StartOnSocket("rz", "-y", into, rzFd);
  TerminalInput connection(line[1], line[1], true);
  TransferRelay relay(connection, rzFd, 60);
  int status = 0;
  bool ok = rz > 0 && relay.Run(rz, status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok)
    std::fprintf(stderr, "upsieve_bench: rz behind the relay ended with status 0x%x%s\n", status,
                 relay.callerGone() ? " (the caller's side closed)" : "");
  close(done[1]);
  ok = ExitedWell(client, "the caller's sz and relay") && ok;
  double seconds = Now() - start;
  close(line[1]);
  close(rzFd);
  return ok && fs::file_size(into / file.filename()) == fs::file_size(file) ? seconds : -1;
}

}  // namespace

void AddTelnetFigures(FigureTable& table, const std::string& workDir) {
  fs::path work = workDir;
  fs::create_directories(work);
  double percent = IdleCpuPercent(work / "idle");
  if (percent < 0)
    table.Add({"node waiting at the banner: CPU", "no banner", "<= 1.00 %", false});
  else
    table.AddAtMost("node waiting at the banner 10 s: CPU of a core", percent, kMaxIdleCpuPercent,
                    "%", 2);

  // Noise does not compress and holds every byte value, 0xFF included.
  fs::create_directories(work / "send");
  fs::path file = work / "send" / "UPLOAD.BIN";
  std::string bytes(kUploadBytes, '\0');
  std::mt19937 random(7);
  for (char& c : bytes) c = static_cast<char>(random());
  WriteText(file, bytes);
  // Each relayed transfer is timed next to a plain one, in turn after and
  // before it, so both meet the machine's load alike; the best of each
  // counts, since what a busy machine adds is the wait for a CPU, which the
  // relay's extra hops meet more often.
  double plain = 0, relayed = 0;
  for (int run = 0; run < kTransferRuns; ++run) {
    double p = -1, r = -1;
    if (run % 2 == 0) {
      p = PlainTransfer(file, work / "plain");
      r = RelayedTransfer(file, work / "relayed");
    } else {
      r = RelayedTransfer(file, work / "relayed");
      p = PlainTransfer(file, work / "plain");
    }
    if (p < 0 || r < 0) {
      table.Add({"20 MB ZMODEM upload through the relay", "transfer failed", "<= 1.20", false});
      return;
    }
    plain = run == 0 ? p : std::min(plain, p);
    relayed = run == 0 ? r : std::min(relayed, r);
  }
  table.AddInfo("20 MB ZMODEM upload: relay over loopback / plain socketpair (best of " +
                    std::to_string(kTransferRuns) + ")",
                Fixed(relayed, 3) + " s / " + Fixed(plain, 3) + " s");
  table.AddAtMost("20 MB ZMODEM upload: relayed / plain", relayed / plain, kMaxRelayRatio, "", 2);
  fs::remove_all(work);
}
