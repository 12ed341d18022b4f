// Trees are made with *at calls below one open directory, since a path 2,000
// levels deep is longer than any host path may be.
#include "bench/tree_figures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "bench/stopwatch.h"
#include "dos/dos.h"
#include "host/terminal/tree_measure.h"

namespace {

constexpr int kLevels = 2000;
constexpr int kFiles = 10000;

bool MakeDeepTree(const std::string& top) {
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 0; level < kLevels && fd >= 0; ++level) {
    // Read-only as an archive may leave them: the sweep must make them writable.
    if (mkdirat(fd, "LEVELDIR", 0755) != 0) break;
    int below = openat(fd, "LEVELDIR", O_RDONLY | O_DIRECTORY);
    close(openat(fd, "FILE.TXT", O_WRONLY | O_CREAT, 0444));
    fchmod(fd, 0555);
    close(fd);
    fd = below;
  }
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool MakeWideTree(const std::string& top) {
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  for (int i = 0; i < kFiles; ++i) {
    std::string name = "F" + std::to_string(i) + ".DAT";
    close(openat(fd, name.c_str(), O_WRONLY | O_CREAT, 0644));
  }
  close(fd);
  return true;
}

struct Timed {
  double measure = 0, sweep = 0;
  bool cleared = false;
};

// Counts the tree as the runner does, then sweeps it clear; best of three.
Timed TimeTree(const std::string& work, bool (*make)(const std::string&)) {
  Timed best{1e9, 1e9, true};
  for (int run = 0; run < 3; ++run) {
    std::string top = work + "/UPTEST.1";
    std::filesystem::create_directories(top);
    if (!make(top)) return {};
    TreeSize size;
    double start = Now();
    MeasureTree(top, 1 << 20, size);
    best.measure = std::min(best.measure, Now() - start);
    dos::Machine machine;
    machine.MapDrive('C', work);
    dos::SweepReport report;
    start = Now();
    bool swept = dos::SweepTree(machine, "C:\\UPTEST.1\\", dos::Sweep::kEverything, report);
    best.sweep = std::min(best.sweep, Now() - start);
    best.cleared = best.cleared && swept && std::filesystem::is_empty(top);
  }
  return best;
}

}  // namespace

void AddTreeFigures(FigureTable& table, const std::string& workDir) {
  // The walk's own cost shows on a file system in memory; on a busy disk
  // every removed directory also waits for the disk, which the walk cannot
  // help, so that figure is shown beside it.
  std::string memory = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : workDir;
  std::string scratch = memory + "/upsieve-bench-trees-" + std::to_string(getpid());
  std::filesystem::create_directories(scratch);
  Timed deep = TimeTree(scratch, MakeDeepTree);
  Timed wide = TimeTree(scratch, MakeWideTree);
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(workDir);
  Timed deepOnDisk = TimeTree(workDir, MakeDeepTree);
  std::string where = memory == workDir ? "" : " (tmpfs)";
  table.AddBelow("clear of 2,000 nested read-only directories" + where, deep.sweep * 1000, 1000,
                 "ms", 1);
  table.AddInfo("count of the same tree by the program runner" + where,
                Fixed(deep.measure * 1000, 1) + " ms");
  table.AddInfo("clear of 10,000 files in one directory" + where,
                Fixed(wide.sweep * 1000, 1) + " ms");
  table.AddInfo("count of the same tree by the program runner" + where,
                Fixed(wide.measure * 1000, 1) + " ms");
  table.AddInfo("clear of 2,000 nested directories on the scratch disk",
                Fixed(deepOnDisk.sweep * 1000, 1) + " ms");
  if (!deep.cleared || !wide.cleared || !deepOnDisk.cleared)
    table.Add({"trees cleared completely", "no", "yes", false});
}
