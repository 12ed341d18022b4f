// Index figures; see index_figures.h.
#include "bench/index_figures.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "bench/index_files.h"
#include "bench/quiet_host.h"
#include "bench/stopwatch.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "dos/dos.h"
#include "filebase/file_index.h"

namespace {

constexpr long kLargeIndex = 1000000;
constexpr long kSmallIndex = 1000;
constexpr double kMaxTimeRatio = 1.5;
constexpr double kMaxMemoryGrowthKiB = 1024;
// Rounds of each measurement: the duplicate test takes milliseconds, the
// insertion tens of them.
constexpr int kFindRuns = 31;
constexpr int kAddRuns = 15;
// The child's insert, past every name of the timed ones.
constexpr int kChildVariant = 675;
constexpr size_t kBlock = 65536;

std::string IndexPath(const std::string& dir) { return dir + "/PB/FILESIDX.PB"; }

// The module's view of a scratch BBS: drive C: at `dir`, the host's system
// directory C:\PB, node 1.
void EnterBbs(dos::Machine& machine, const std::string& dir) {
  machine.MapDrive('C', dir);
  BindQuietHost(machine);
  ResetModuleState();
  runState.hostDir = "C:\\PB";
  runState.node = "1";
}

// The limit of the duplicate test: one sequential read of the file.
void ReadInBlocks(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  std::vector<char> block(kBlock);
  while (read(fd, block.data(), block.size()) > 0) {
  }
  close(fd);
}

// The limit of the insertion: a copy of the file, flushed to disk.
void CopyAndFlush(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY);
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> block(kBlock);
  ssize_t n;
  while ((n = read(in, block.data(), block.size())) > 0) {
    if (write(out, block.data(), n) != n) break;
  }
  fsync(out);
  close(out);
  close(in);
}

double Timed(const std::function<void()>& work) {
  double start = Now();
  work();
  return Now() - start;
}

// The medians of two kinds of work done in turns, in seconds. Each goes
// first in every other round, so that neither always meets what the other
// left behind (a file just freed, a journal just written).
std::pair<double, double> InTurns(int runs, const std::function<void()>& ours,
                                  const std::function<void()>& limit) {
  std::vector<double> a, b;
  ours();  // the file in the page cache, the code warm
  limit();
  for (int i = 0; i < runs; ++i) {
    if (i % 2 == 0) {
      a.push_back(Timed(ours));
      b.push_back(Timed(limit));
    } else {
      b.push_back(Timed(limit));
      a.push_back(Timed(ours));
    }
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return {a[runs / 2], b[runs / 2]};
}

void AddTimes(FigureTable& table, const std::string& what, const std::string& limitName,
              std::pair<double, double> times) {
  table.AddInfo(what + " / " + limitName,
                Fixed(times.first * 1000, 2) + " ms / " + Fixed(times.second * 1000, 2) + " ms");
  table.AddAtMost(what + ": ratio", times.first / times.second, kMaxTimeRatio, "", 2);
}

// Peak resident memory in KiB of this program started again to run one
// operation on the index in `dir`, as the child reads it from its own
// /proc/self/status. (The rusage of a child counts the pages it shared with
// the parent before its exec, which would hide the operation's own peak
// behind the benchmark's.)
long PeakMemoryKiB(const std::string& self, const std::string& operation, const std::string& dir) {
  int out[2];
  if (pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(self.c_str(), self.c_str(), "--index-child", operation.c_str(), dir.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string said;
  char chunk[64];
  ssize_t got;
  while (pid > 0 && (got = read(out[0], chunk, sizeof chunk)) > 0) said.append(chunk, got);
  close(out[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      said.empty())
    return -1;
  return std::strtol(said.c_str(), nullptr, 10);
}

// The peak resident memory of this process in KiB (VmHWM), -1 when unknown.
long OwnPeakKiB() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long peak = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::strtol(line + 6, nullptr, 10);
  }
  std::fclose(status);
  return peak;
}

}  // namespace

int RunIndexOperation(const std::string& operation, const std::string& dir) {
  dos::Machine machine;
  EnterBbs(machine, dir);
  bool done;
  if (operation == "find") {
    done = !IsInFileIndex(kAbsentName);
  } else {
    auto records = std::filesystem::file_size(IndexPath(dir)) / 15;
    // A name of its own: the timed inserts before put theirs in.
    AddToFileIndex(MiddleName(static_cast<long>(records), kChildVariant),
                   static_cast<int16_t>(MiddleArea(static_cast<long>(records))));
    done = std::filesystem::file_size(IndexPath(dir)) / 15 == records + 1;
  }
  std::printf("%ld\n", OwnPeakKiB());
  return done ? 0 : 1;
}

void AddIndexFigures(FigureTable& table, const std::string& workDir, const std::string& self) {
  std::string large = workDir + "/large", small = workDir + "/small";
  for (const auto& [dir, records] :
       {std::pair{large, kLargeIndex}, std::pair{small, kSmallIndex}}) {
    std::filesystem::create_directories(dir + "/PB");
    if (!WriteIndex(IndexPath(dir), records)) {
      table.Add({"file index", "cannot write " + IndexPath(dir), "", false});
      return;
    }
  }

  dos::Machine machine;
  EnterBbs(machine, large);
  std::string index = IndexPath(large);
  bool wrong = false;
  auto find = InTurns(
      kFindRuns, [&] { wrong = IsInFileIndex(kAbsentName) || wrong; },
      [&] { ReadInBlocks(index); });
  if (wrong) table.Add({"duplicate test", "found a name that is absent", "", false});
  if (!IsInFileIndex(LastName(kLargeIndex)))
    table.Add({"duplicate test", "missed the name of the last record", "", false});
  AddTimes(table, "duplicate test, 1,000,000 records", "64 KiB reads", find);

  // Every insert a name of its own, each one a record more: an insert of a
  // name that its area holds already puts in nothing.
  int16_t area = static_cast<int16_t>(MiddleArea(kLargeIndex));
  int variant = 0;
  std::string copy = large + "/COPY.TMP";
  auto add = InTurns(
      kAddRuns, [&] { AddToFileIndex(MiddleName(kLargeIndex, variant++), area); },
      [&] { CopyAndFlush(index, copy); });
  if (std::filesystem::file_size(index) / 15 != static_cast<uintmax_t>(kLargeIndex + variant))
    table.Add({"insertion", "did not add a record each time", "", false});
  std::filesystem::remove(copy);
  AddTimes(table, "insertion, 1,000,000 records", "copy + fsync", add);

  for (const char* operation : {"find", "add"}) {
    long smallPeak = PeakMemoryKiB(self, operation, small);
    long largePeak = PeakMemoryKiB(self, operation, large);
    std::string what = std::string(operation) == "find" ? "duplicate test" : "insertion";
    if (smallPeak < 0 || largePeak < 0) {
      table.Add({what + ": peak memory", "the operation failed", "", false});
      continue;
    }
    table.AddInfo(what + ": peak RSS, 1,000 / 1,000,000 records",
                  std::to_string(smallPeak) + " KiB / " + std::to_string(largePeak) + " KiB");
    table.AddBelow(what + ": peak RSS growth", static_cast<double>(largePeak - smallPeak),
                   kMaxMemoryGrowthKiB, "KiB", 0);
  }
}
