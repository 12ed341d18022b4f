// Node figures; see node_figures.h.
#include "bench/node_figures.h"

#include <string.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/bench_bbs.h"
#include "bench/scanner_daemon.h"
#include "bench/stopwatch.h"

namespace fs = std::filesystem;

namespace {

constexpr int kUploadsPerNode = 25;
constexpr int kMostNodes = 16;
constexpr double kMaxSlowdown = 1.5;
constexpr int kRounds = 5;
const std::string kSource = UPSIEVE_SOURCE_DIR;

// How often each upload's name occurs: in FILES.BBS lines and index records.
std::map<std::string, int> ListedNames(const std::string& root) {
  std::map<std::string, int> names;
  std::istringstream lines(ReadText(DrivePath(root, "FILES/NEW/FILES.BBS")));
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("UP", 0) == 0) ++names[line.substr(0, line.find(' '))];
  return names;
}

std::map<std::string, int> IndexedNames(const std::string& root) {
  std::map<std::string, int> names;
  std::string index = ReadText(DrivePath(root, "PB/FILESIDX.PB"));
  for (size_t at = 0; at + 15 <= index.size(); at += 15) {
    std::string name(index.data() + at, strnlen(index.data() + at, 13));
    if (name.rfind("UP", 0) == 0) ++names[name];
  }
  return names;
}

// Every upload once: `expected` names, none twice.
bool EachOnce(const std::map<std::string, int>& names, int expected) {
  return static_cast<int>(names.size()) == expected &&
         std::all_of(names.begin(), names.end(), [](const auto& n) { return n.second == 1; });
}

struct NodesRun {
  double secondsPerUpload = -1;  // the nodes' mean wall time per upload
  // Where that time went, per upload: the outside programs, bbshost's own
  // CPU, bbshost waiting for a CPU; the rest is waiting for the disk and the
  // locks (the programs' times hold the little CPU bbshost spends starting
  // them, so the rest is a little short).
  double programs = 0, hostCpu = 0, runQueue = 0;
  double coresBusy = 0;  // CPU time of the check (clamd's too) / its wall time
  std::string fault;     // what was lost or listed twice
};

// CPU seconds of the children waited for so far (bbshost and its programs).
double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

NodesRun RunNodes(const std::string& root, int nodes, const ScannerDaemon& clamd) {
  NodesRun result;
  BbsLayout layout;
  layout.nodes = nodes;
  layout.uploadsPerNode = kUploadsPerNode;
  layout.clamdscan = clamd.ClamdscanCommand();
  result.fault = LayOutBbs(root, layout);
  if (!result.fault.empty()) return result;
  double cpu = ChildrenCpuSeconds() + clamd.CpuSeconds(), start = Now();
  std::vector<HostRun> runs;
  for (int node = 1; node <= nodes; ++node) runs.push_back(StartHost(root, node));
  double sum = 0, cpuSum = 0, queueSum = 0;
  FinishHosts(runs);
  result.coresBusy = (ChildrenCpuSeconds() + clamd.CpuSeconds() - cpu) / (Now() - start);
  for (const HostRun& run : runs) {
    if (run.seconds < 0) result.fault = "a run failed (see " + root + ")";
    sum += run.seconds;
    cpuSum += run.cpuSeconds;
    queueSum += run.runQueueSeconds;
  }
  int expected = nodes * kUploadsPerNode;
  if (result.fault.empty() && Accepted(root) != expected)
    result.fault = std::to_string(Accepted(root)) + " of " + std::to_string(expected) + " filed";
  if (result.fault.empty() && !EachOnce(ListedNames(root), expected))
    result.fault = "FILES.BBS does not list each upload once";
  if (result.fault.empty() && !EachOnce(IndexedNames(root), expected))
    result.fault = "FILESIDX.PB does not hold each upload once";
  if (result.fault.empty()) {
    const int uploads = nodes * kUploadsPerNode;
    int programs = 0;
    result.secondsPerUpload = sum / uploads;
    result.programs = ProgramSeconds(root, programs) / uploads;
    result.hostCpu = cpuSum / uploads;
    result.runQueue = queueSum / uploads;
    fs::remove_all(root);
  }
  return result;
}

}  // namespace

void AddNodeFigures(FigureTable& table, const std::string& workDir) {
  ScannerDaemon clamd(workDir + "/clamd", {kSource + "/contrib/clamav/UPSIEVE.NDB"});
  if (!clamd.Error().empty()) {
    table.Add({"nodes at once", clamd.Error(), "", false});
    return;
  }
  // The best of a few rounds of every node count: on a busy machine a round
  // also waits for the CPU, and rounds that take the counts in turn meet the
  // machine's load alike. Each round must file every upload once.
  std::map<int, NodesRun> best;
  for (int round = 0; round < kRounds; ++round) {
    for (int nodes = 1; nodes <= kMostNodes; nodes *= 2) {
      NodesRun run = RunNodes(workDir + "/nodes" + std::to_string(nodes), nodes, clamd);
      if (!run.fault.empty()) {
        table.Add({std::to_string(nodes) + " nodes at once", run.fault, "", false});
        return;
      }
      if (round == 0 || run.secondsPerUpload < best[nodes].secondsPerUpload) best[nodes] = run;
    }
  }
  for (const auto& [nodes, run] : best)
    table.AddInfo(std::to_string(nodes) + " nodes at once, 25 uploads each: per upload",
                  Fixed(run.secondsPerUpload * 1000, 1) + " ms");
  const NodesRun &alone = best[1], &most = best[kMostNodes];
  for (const NodesRun* run : {&alone, &most}) {
    double other = run->secondsPerUpload - run->programs - run->hostCpu - run->runQueue;
    table.AddInfo(std::string(run == &alone ? "1 node" : "16 nodes") +
                      ", per upload: programs / bbshost CPU / waiting for a CPU / the rest",
                  Fixed(run->programs * 1000, 1) + " / " + Fixed(run->hostCpu * 1000, 1) + " / " +
                      Fixed(run->runQueue * 1000, 1) + " / " + Fixed(other * 1000, 1) + " ms");
  }
  // How much of the machine the check had: 16 nodes that get fewer cores
  // than they keep busy wait for the CPU, not for each other.
  table.AddInfo("1 node / 16 nodes: cores busy with the check (of " +
                    std::to_string(std::thread::hardware_concurrency()) + ")",
                Fixed(alone.coresBusy, 1) + " / " + Fixed(most.coresBusy, 1));
  // The floor the machine sets: the outside programs' own time per upload,
  // which the module does not run faster.
  table.AddInfo("16 nodes / 1 node: the programs' own time per upload",
                Fixed(most.programs / alone.programs, 2));
  table.AddAtMost("16 nodes / 1 node: time per upload",
                  most.secondsPerUpload / alone.secondsPerUpload, kMaxSlowdown, "", 2);
}
