// The benchmark's clamd; see scanner_daemon.h.
#include "bench/scanner_daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "bench/bench_bbs.h"
#include "bench/stopwatch.h"

namespace fs = std::filesystem;

namespace {

// Runs a private clamd as a child process: the constructor writes its directory and configuration,
// forks, then polls the socket until a reply comes. A failure leaves the object in place with an
// error text, so callers check that before scanning. The process id ties the steps together, as
// the destructor stops whatever it still names.
constexpr double kStartSeconds = 300;  // a million signatures take a while
constexpr rlim_t kOpenFiles = 4096;

}  // namespace

ScannerDaemon::ScannerDaemon(const std::string& dir, const std::vector<std::string>& databases) {
  fs::path root(dir), database = root / "database";
  fs::create_directories(database);
  fs::create_directories(root / "tmp");
  for (const std::string& file : databases)
    fs::copy_file(file, database / fs::path(file).filename(), fs::copy_options::overwrite_existing);
  socket_ = (root / "clamd.ctl").string();
  config_ = (root / "clamd.conf").string();
  // The unnamed stream closes at the end of this statement, so the whole configuration is on disk
  // before clamd reads it.
  std::ofstream(config_) << "LocalSocket " << socket_ << "\nLocalSocketMode 666\n"
                         << "DatabaseDirectory " << database.string() << "\n"
                         << "TemporaryDirectory " << (root / "tmp").string() << "\n"
                         << "LogFile " << (root / "clamd.log").string() << "\n"
                         << "Foreground yes\nMaxFileSize 1024M\nMaxScanSize 1024M\n"
                            "MaxFiles 10000\nMaxRecursion 64\nMaxDirectoryRecursion 64\n"
                            "AlertExceedsMax yes\n"
                         // A thread for each of the 16 nodes of the node
                         // rows, as contrib/clamav/clamd.conf sets it.
                         << "MaxThreads 16\nMaxQueue 32\n";
  std::string option = "--config-file=" + config_;
  pid_ = fork();
  if (pid_ == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    // Room for its threads' open files, as upsieve-clamd.service gives it.
    rlimit files{};
    // Raises the soft limit only, and no further than the hard one: soft 1024 with hard 2048
    // becomes 2048, while a soft limit of 8192 stays.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < kOpenFiles) {
      files.rlim_cur = std::min<rlim_t>(files.rlim_max, kOpenFiles);
      setrlimit(RLIMIT_NOFILE, &files);
    }
    execlp("clamd", "clamd", option.c_str(), static_cast<char*>(nullptr));
    // Reached only when execlp fails; _exit ends the child without flushing stdio buffers copied
    // from the parent.
    _exit(127);
  }
  if (pid_ < 0) {
    error_ = "cannot start clamd";
    return;
  }
  double start = Now();
  while (!Answers()) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already reaped and its number may be reused, so the destructor must not
      // signal it. After a timeout the id stays, and the destructor still stops clamd.
      pid_ = -1;
      error_ = "clamd ended at start (clamav-daemon installed? see " + root.string() + ")";
      return;
    }
    if (Now() - start > kStartSeconds) {
      error_ = "clamd did not answer";
      return;
    }
    usleep(20000);
  }
}

ScannerDaemon::~ScannerDaemon() {
  // Also covers a failed fork: kill with -1 would signal every process this user may reach.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool ScannerDaemon::Answers() const {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
  char answer[8] = {};
  // Six bytes are five letters and the literal's closing zero, which ends a command that starts
  // with z.
  bool pong = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              write(fd, "zPING", 6) == 6 && read(fd, answer, 4) == 4 &&
              std::memcmp(answer, "PONG", 4) == 0;
  close(fd);
  return pong;
}

// The leading :: picks the free function; the member of the same name would hide it.
double ScannerDaemon::PeakMib() const { return ::PeakMib(pid_); }

double ScannerDaemon::CpuSeconds() const { return OwnCpuSeconds(pid_); }
