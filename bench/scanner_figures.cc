// Scanner figures; see scanner_figures.h.
#include "bench/scanner_figures.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "bench/scanner_daemon.h"
#include "bench/stopwatch.h"

namespace fs = std::filesystem;

namespace {

// Times one small file through clamscan and through clamdscan with a running clamd, both on the
// same generated database. Each program runs several times as a child process; the median time and
// highest peak go into the table, and the ratio of the medians is held to a limit. A failed start
// or scan adds a failing row and ends the figures early.
constexpr long kSignatures = 1000000;
constexpr double kMaxDaemonShare = 0.05;
constexpr int kClamscanRuns = 3;
constexpr int kClamdscanRuns = 9;

// A body signature database of `count` random 16-byte patterns.
void WriteSignatures(const std::string& path, long count) {
  // The fixed seed gives the same patterns on every run, so figures from different runs stay
  // comparable.
  std::mt19937_64 random(19);
  std::ofstream out(path);
  char line[96];
  for (long i = 0; i < count; ++i) {
    unsigned long long a = random(), b = random();
    // Zero padding keeps each pattern at 32 hex digits even when a number is small. The longest
    // line here takes 60 characters, well within the buffer.
    std::snprintf(line, sizeof line, "Bench.Synthetic.%ld:0:*:%016llx%016llx\n", i, a, b);
    out << line;
  }
}

struct ProgramRun {
  double seconds = -1;  // -1 when it did not end with `expected`
  double peakMib = 0;
};

ProgramRun RunProgram(const std::vector<std::string>& argv, int expected) {
  std::vector<char*> args;
  // These pointers refer to the strings in argv, which outlive the call; execvp needs the null
  // entry after them.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ProgramRun run;
  double start = Now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, where RUSAGE_CHILDREN would give the largest peak
  // among all children so far.
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
  if (WIFEXITED(status) && WEXITSTATUS(status) == expected) run.seconds = Now() - start;
  // Linux counts ru_maxrss in KiB, so 2048 becomes 2 MiB.
  run.peakMib = usage.ru_maxrss / 1024.0;
  return run;
}

// The median time and the largest peak of `runs` runs; time -1 when one failed.
ProgramRun Median(int runs, const std::vector<std::string>& argv) {
  std::vector<double> times;
  ProgramRun result;
  for (int i = 0; i < runs; ++i) {
    ProgramRun run = RunProgram(argv, 0);
    if (run.seconds < 0) return run;
    times.push_back(run.seconds);
    result.peakMib = std::max(result.peakMib, run.peakMib);
  }
  std::sort(times.begin(), times.end());
  // With 9 sorted times this takes index 4, with 3 index 1; `runs` must be at least 1.
  result.seconds = times[times.size() / 2];
  return result;
}

}  // namespace

void AddScannerFigures(FigureTable& table, const std::string& workDir) {
  fs::create_directories(workDir);
  std::string database = workDir + "/BENCH.NDB", upload = workDir + "/UPLOAD.TXT";
  WriteSignatures(database, kSignatures);
  std::ofstream(upload) << "An upload of the benchmark, clean.\r\n";
  // Works on its own copy of the database, and is stopped on every return from here on.
  ScannerDaemon clamd(workDir + "/clamd", {database});
  if (!clamd.Error().empty()) {
    table.Add({"clamdscan / clamscan per file", clamd.Error(), "", false});
    return;
  }
  // With --fdpass clamd receives the opened file, so it needs no permission of its own to open the
  // path.
  ProgramRun daemon = Median(kClamdscanRuns, {"clamdscan", "--config-file=" + clamd.Config(),
                                              "--fdpass", "--no-summary", upload});
  ProgramRun alone = Median(kClamscanRuns, {"clamscan", "--no-summary", "-d", database, upload});
  if (daemon.seconds < 0 || alone.seconds < 0) {
    table.Add({"clamdscan / clamscan per file", "a scan failed", "", false});
    return;
  }
  table.AddInfo("1,000,000 signatures: clamscan per file, peak memory",
                Fixed(alone.seconds * 1000, 0) + " ms, " + Fixed(alone.peakMib, 0) + " MiB");
  table.AddInfo("1,000,000 signatures: clamdscan per file, its memory, clamd's",
                Fixed(daemon.seconds * 1000, 1) + " ms, " + Fixed(daemon.peakMib, 0) + " MiB, " +
                    Fixed(clamd.PeakMib(), 0) + " MiB");
  // At a share of 0.05, a clamscan median of 10 s allows clamdscan 500 ms.
  table.AddAtMost("clamdscan / clamscan per file", daemon.seconds / alone.seconds, kMaxDaemonShare,
                  "", 3);
  fs::remove(database);
}
