// Upload figures; see upload_figures.h.
#include "bench/upload_figures.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/bench_bbs.h"
#include "bench/index_files.h"
#include "bench/stopwatch.h"

namespace fs = std::filesystem;

namespace {

constexpr int kUploads = 100;
constexpr double kMaxOverheadMs = 5;
constexpr long kIndexRecords = 10000;  // named in the figure below
constexpr int kRunSeconds = 600;
constexpr int kRuns = 3;
const char kCaller[] = "Bench Caller";
const std::string kSource = UPSIEVE_SOURCE_DIR;

// A BBS laid out from the sample files, with the uploads in node 1's receive
// directory and the caller's busy marker, so that the run checks them at once.
std::string LayOut(const fs::path& root) {
  fs::path c = root / "c";
  if (std::string error = LayOutBbs(root, kIndexRecords); !error.empty()) return error;
  fs::create_directories(c / "MAKE");
  std::string marker(40, '\0');
  marker.replace(0, sizeof kCaller - 1, kCaller);
  WriteText(c / "PB/SIV_BUSY.1", marker);

  // One archive as a caller would send it: a program, a text and a description.
  fs::path make = c / "MAKE";
  std::string program(20000, '\0');
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<char>(i * 7 % 251);
  WriteText(make / "PROG.EXE", "MZ" + program);
  WriteText(make / "README.TXT", "A tool for the benchmark.\r\n");
  WriteText(make / "FILE_ID.DIZ", "BENCH - an upload of the benchmark\r\n second line\r\n");
  std::string zip = "cd '" + make.string() +
                    "' && zip -q -X SAMPLE.ZIP PROG.EXE README.TXT FILE_ID.DIZ >/dev/null 2>&1";
  if (std::system(zip.c_str()) != 0) return "zip cannot make the sample upload";
  for (int i = 1; i <= kUploads; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "UP%06d.ZIP", i);
    fs::copy_file(make / "SAMPLE.ZIP", c / "UPLOAD.1" / name);
  }
  fs::remove_all(make);
  return "";
}

struct HostRun {
  double seconds = -1;  // wall time, -1 when the run failed
  double cpuSeconds = 0;
};

// Runs bbshost for the local caller, who answers the recovery menu with T
// (check only what was received).
HostRun RunHost(const fs::path& root) {
  HostRun run;
  int keys[2];
  if (pipe(keys) != 0) return run;
  std::string config = (root / "bbshost.toml").string(), screen = (root / "screen.out").string();
  double start = Now();
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_WRONLY);
    dup2(keys[0], 0);
    dup2(out, 1);
    dup2(null, 2);
    execl(BBSHOST_PATH, BBSHOST_PATH, "--config", config.c_str(), "--local", "--user", kCaller,
          MODULE_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  // The key stays readable and the line open until the run has ended: a
  // caller who is still there.
  if (pid < 0 || write(keys[1], "T", 1) != 1) return run;
  siginfo_t info{};
  bool ended = false;
  while (!ended && Now() - start < kRunSeconds) {
    info.si_pid = 0;
    ended = waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    if (!ended) usleep(1000);
  }
  double seconds = Now() - start;
  close(keys[1]);
  if (!ended) kill(pid, SIGKILL);
  run.cpuSeconds = OwnCpuSeconds(pid);
  int status = 0;
  waitpid(pid, &status, 0);
  if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) run.seconds = seconds;
  return run;
}

// The outside programs' times in the host's log: "exit N after T ms".
double ProgramSeconds(const std::string& log, int& programs) {
  double ms = 0;
  programs = 0;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    size_t at = line.find(" after ");
    if (line.rfind("exit ", 0) != 0 || at == std::string::npos) continue;
    ms += std::atof(line.c_str() + at + 7);
    ++programs;
  }
  return ms / 1000;
}

// What the disk alone takes for what each accepted upload does to the index:
// a copy of it written and flushed, renamed over it, the directory flushed.
// Milliseconds, the median of a few rounds.
double DurableRewriteMs(const fs::path& dir) {
  fs::create_directories(dir);
  std::string index = (dir / "FILESIDX.PB").string(), copy = (dir / "IDX_1.$$$").string();
  if (!WriteIndex(index, kIndexRecords)) return -1;
  std::string bytes = ReadText(index);
  double seconds = MedianSeconds(9, [&] {
    int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (write(out, bytes.data(), bytes.size()) < 0) return;
    fsync(out);
    close(out);
    rename(copy.c_str(), index.c_str());
    int directory = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    fsync(directory);
    close(directory);
  });
  fs::remove_all(dir);
  return seconds * 1000;
}

// The archives in the upload directory (zip names what it makes .zip).
int Accepted(const fs::path& dir) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".ZIP" || entry.path().extension() == ".zip") ++count;
  return count;
}

}  // namespace

void AddUploadFigures(FigureTable& table, const std::string& workDir) {
  // The best of a few runs: a run on a busy machine also waits for the CPU.
  double bestTotal = 0, bestOutside = 0, bestCpu = 0;
  int bestPrograms = 0;
  for (int run = 1; run <= kRuns; ++run) {
    fs::path root = fs::path(workDir) / ("run" + std::to_string(run));
    std::string error = LayOut(root);
    if (!error.empty()) {
      table.Add({"100 uploads", error, "", false});
      return;
    }
    HostRun host = RunHost(root);
    double total = host.seconds;
    int accepted = Accepted(root / "c/FILES/NEW");
    if (total < 0 || accepted != kUploads) {
      table.Add({"100 uploads",
                 "run failed, " + std::to_string(accepted) + " accepted (see " +
                     (root / "c/PB/BBSHOST.LOG").string() + ")",
                 "", false});
      return;
    }
    int programs = 0;
    double outside = ProgramSeconds(ReadText(root / "c/PB/BBSHOST.LOG"), programs);
    if (run == 1 || total - outside < bestTotal - bestOutside) {
      bestTotal = total;
      bestOutside = outside;
      bestPrograms = programs;
      bestCpu = host.cpuSeconds;
    }
    fs::remove_all(root);
  }
  table.AddInfo("100 uploads, index of 10,000 records: run / outside programs",
                Fixed(bestTotal, 2) + " s / " + Fixed(bestOutside, 2) + " s (" +
                    std::to_string(bestPrograms) + " runs)");
  table.AddInfo("per upload: CPU time of bbshost itself",
                Fixed(bestCpu * 1000 / kUploads, 2) + " ms");
  table.AddInfo("per upload: the disk alone for the index's flushed rewrite",
                Fixed(DurableRewriteMs(fs::path(workDir) / "disk"), 2) + " ms");
  table.AddAtMost("per upload: module and host", (bestTotal - bestOutside) * 1000 / kUploads,
                  kMaxOverheadMs, "ms", 2);
}
