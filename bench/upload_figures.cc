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
constexpr long kIndexRecords = 10000;  // named in the figures below
constexpr int kRuns = 3;
// How often an accepted upload appends to its filing record after writing it.
constexpr int kRecordAppends = 2;
const std::string kSource = UPSIEVE_SOURCE_DIR;

// The best of a few runs of one batch: a run on a busy machine also waits
// for the CPU.
struct Batch {
  std::string fault;  // empty when every run filed every upload
  double total = 0, outside = 0, cpu = 0, runQueue = 0;
  int programs = 0;
  double Overhead() const { return (total - outside) / outside; }
};

Batch RunBatch(const std::string& workDir, const BbsLayout& layout) {
  Batch best;
  for (int run = 1; run <= kRuns; ++run) {
    std::string root = workDir + "/run" + std::to_string(run);
    best.fault = LayOutBbs(root, layout);
    if (!best.fault.empty()) return best;
    HostRun host = StartHost(root, 1);
    FinishHost(host);
    int accepted = Accepted(root);
    if (host.seconds < 0 || accepted != kUploads) {
      best.fault = "run failed, " + std::to_string(accepted) + " accepted (see " +
                   DrivePath(root, "PB/BBSHOST.LOG") + ")";
      return best;
    }
    int programs = 0;
    double outside = ProgramSeconds(root, programs);
    if (run == 1 || host.seconds - outside < best.total - best.outside) {
      best.total = host.seconds;
      best.outside = outside;
      best.programs = programs;
      best.cpu = host.cpuSeconds;
      best.runQueue = host.runQueueSeconds;
    }
    fs::remove_all(root);
  }
  return best;
}

// One durable replacement of a file in `dir`, as the index and the filing
// record are written: a copy written and flushed, renamed over the file, the
// directory flushed. Milliseconds, the median of a few rounds.
double DurableReplaceMs(const fs::path& dir, const std::string& bytes) {
  fs::create_directories(dir);
  std::string file = (dir / "FILE").string(), copy = (dir / "FILE.$$$").string();
  double seconds = MedianSeconds(9, [&] {
    int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (write(out, bytes.data(), bytes.size()) < 0) return;
    fsync(out);
    close(out);
    rename(copy.c_str(), file.c_str());
    int directory = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    fsync(directory);
    close(directory);
  });
  fs::remove_all(dir);
  return seconds * 1000;
}

// One flushed append to a file in `dir`, as the filing record's later
// writes are made. Milliseconds, the median of a few rounds.
double DurableAppendMs(const fs::path& dir, const std::string& bytes) {
  fs::create_directories(dir);
  std::string file = (dir / "FILE").string();
  int out = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  double seconds = MedianSeconds(9, [&] {
    if (write(out, bytes.data(), bytes.size()) < 0) return;
    fsync(out);
  });
  close(out);
  fs::remove_all(dir);
  return seconds * 1000;
}

// What the disk alone takes for the durable writes of one accepted upload:
// the index's flushed rewrite and the filing record's writes.
double DurableWritesMs(const fs::path& dir) {
  fs::create_directories(dir);
  std::string index = (dir / "FILESIDX.PB").string();
  if (!WriteIndex(index, kIndexRecords)) return -1;
  std::string indexBytes = ReadText(index);
  fs::remove_all(dir);
  const std::string record(300, 'r');
  return DurableReplaceMs(dir, indexBytes) + DurableReplaceMs(dir, record) +
         kRecordAppends * DurableAppendMs(dir, record);
}

std::string Times(const Batch& batch) {
  return Fixed(batch.total, 2) + " s / " + Fixed(batch.outside, 2) + " s (" +
         std::to_string(batch.programs) + " runs), " +
         Fixed((batch.total - batch.outside) * 1000 / kUploads, 2) + " ms per upload beside";
}

}  // namespace

void AddUploadFigures(FigureTable& table, const std::string& workDir) {
  ScannerDaemon clamd(workDir + "/clamd", {kSource + "/contrib/clamav/UPSIEVE.NDB"});
  if (!clamd.Error().empty()) {
    table.Add({"100 uploads", clamd.Error(), "", false});
    return;
  }
  BbsLayout layout;
  layout.uploadsPerNode = kUploads;
  layout.indexRecords = kIndexRecords;
  layout.clamdscan = clamd.ClamdscanCommand();
  layout.typicalUploads = true;
  Batch typical = RunBatch(workDir, layout);
  layout.typicalUploads = false;
  Batch small = typical.fault.empty() ? RunBatch(workDir, layout) : Batch{};
  const std::string& fault = !typical.fault.empty() ? typical.fault : small.fault;
  if (!fault.empty()) {
    table.Add({"100 uploads", fault, "", false});
    return;
  }
  double durableMs = DurableWritesMs(fs::path(workDir) / "disk");
  table.AddInfo("100 typical uploads, index of 10,000 records: run / outside programs",
                Times(typical));
  table.AddInfo("100 uploads of the 20 KB sample: run / outside programs", Times(small));
  table.AddInfo("20 KB sample: (run - programs) / programs", Fixed(small.Overhead(), 3));
  table.AddInfo("per typical upload: CPU time of bbshost itself",
                Fixed(typical.cpu * 1000 / kUploads, 2) + " ms");
  // Beside the programs bbshost runs on a CPU, waits for one, or waits for
  // the disk (its flushes), the locks and the host's services.
  table.AddInfo("per typical upload: bbshost waiting for a CPU",
                Fixed(typical.runQueue * 1000 / kUploads, 2) + " ms");
  table.AddInfo("per upload: the disk alone for its durable writes (index, filing record)",
                Fixed(durableMs, 2) + " ms");
  table.AddAtMost("overhead: (run - programs) / programs, typical uploads", typical.Overhead(),
                  kMaxOverheadRatio, "", 3);
}
