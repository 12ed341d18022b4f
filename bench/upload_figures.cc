// Upload figures; see upload_figures.h.
#include "bench/upload_figures.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "bench/bench_bbs.h"
#include "bench/index_files.h"
#include "bench/scanner_daemon.h"
#include "bench/stopwatch.h"

namespace fs = std::filesystem;

namespace {

constexpr int kUploads = 100;
// The module and host may add this much to the outside programs' own time.
constexpr double kMaxOverheadRatio = 0.05;
constexpr long kIndexRecords = 10000;  // named in the figure below
constexpr int kRuns = 3;
const std::string kSource = UPSIEVE_SOURCE_DIR;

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

}  // namespace

void AddUploadFigures(FigureTable& table, const std::string& workDir) {
  // The best of a few runs: a run on a busy machine also waits for the CPU.
  double bestTotal = 0, bestOutside = 0, bestCpu = 0;
  int bestPrograms = 0;
  ScannerDaemon clamd(workDir + "/clamd", {kSource + "/contrib/clamav/UPSIEVE.NDB"});
  if (!clamd.Error().empty()) {
    table.Add({"100 uploads", clamd.Error(), "", false});
    return;
  }
  BbsLayout layout;
  layout.uploadsPerNode = kUploads;
  layout.indexRecords = kIndexRecords;
  layout.clamdscan = clamd.ClamdscanCommand();
  for (int run = 1; run <= kRuns; ++run) {
    std::string root = workDir + "/run" + std::to_string(run);
    std::string error = LayOutBbs(root, layout);
    if (!error.empty()) {
      table.Add({"100 uploads", error, "", false});
      return;
    }
    HostRun host = StartHost(root, 1);
    FinishHost(host);
    double total = host.seconds;
    int accepted = Accepted(root);
    if (total < 0 || accepted != kUploads) {
      table.Add({"100 uploads",
                 "run failed, " + std::to_string(accepted) + " accepted (see " +
                     DrivePath(root, "PB/BBSHOST.LOG") + ")",
                 "", false});
      return;
    }
    int programs = 0;
    double outside = ProgramSeconds(root, programs);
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
  table.AddInfo("per upload: module and host",
                Fixed((bestTotal - bestOutside) * 1000 / kUploads, 2) + " ms");
  table.AddAtMost("overhead: (run - programs) / programs", (bestTotal - bestOutside) / bestOutside,
                  kMaxOverheadRatio, "", 3);
}
