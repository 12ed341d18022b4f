// The benchmark's BBS; see bench_bbs.h.
#include "bench/bench_bbs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "bench/index_files.h"
#include "bench/stopwatch.h"
#include "bench/typical_uploads.h"

namespace fs = std::filesystem;

namespace {

// Builds a scratch BBS on disk, runs bbshost on its nodes as child processes and gathers what each
// run cost. LayOutBbs comes first, since StartHost hands bbshost the bbshost.toml written there.
// FinishHost and FinishHosts poll a started run until it ends or its time is up, then pass it to
// Reap, which reads its /proc figures before waitpid removes them. ProgramSeconds and Accepted
// take their results from the log and the upload directory under the same root.
constexpr int kRunSeconds = 600;
const char kCaller[] = "Bench Caller";
const std::string kSource = UPSIEVE_SOURCE_DIR;

// One FILECFG.PRO record: the area's name and its file directory.
std::string AreaRecord(const std::string& name, const std::string& directory) {
  // Each replace overwrites as many bytes as it puts in, so the record stays 266 bytes long with
  // zeros after both texts. A directory of more than 106 bytes would lengthen it and shift the
  // record after it.
  std::string record(266, '\0');
  record.replace(0, name.size(), name);
  record.replace(160, directory.size(), directory);
  return record;
}

std::string Settings(const fs::path& root, const BbsLayout& layout) {
  // No program line for a layout without a clamd: an empty command is refused.
  std::string clamdscan =
      layout.clamdscan.empty() ? "" : "CLAMDSCAN = \"" + layout.clamdscan + "\"\n";
  std::string c = (root / "c").string(), adapters = kSource + "/contrib/adapters";
  // The DOS paths stand in single quotes because TOML takes a backslash literally there; in double
  // quotes it would begin an escape.
  return "[drives]\nC = \"" + c +
         "\"\n\n"
         "[host]\nhome = 'C:\\UPSIEVE'\nsystem = 'C:\\PB'\nsysop = \"Bench Sysop\"\n"
         "text = 'C:\\PB\\TEXT'\nusers = \"" +
         (root / "users.sqlite").string() +
         "\"\npause_factor = 0\n\n"
         "[messages]\n1 = 'C:\\PB\\MSG\\SYSOP'\n2 = 'C:\\PB\\MSG\\USERS'\n\n"
         "[programs]\nPKZIP = \"" +
         adapters + "/pkzip\"\n" + clamdscan + "UNZIP-TO = \"" + adapters +
         "/unzip-to\"\nPURG_SIV = { command = \"" + PURG_SIV_PATH +
         "\", dos = true }\n\n[terminal]\ncharset = \"cp437\"\n\n[nodes]\nfirst = 1\nlast = " +
         std::to_string(layout.nodes) + "\n";
}

// One archive as a caller would send it: a program, a text and a description.
std::string MakeSample(const fs::path& make) {
  std::string program(20000, '\0');
  // The bytes are the same on every run and repeat after 251: i = 35 gives 245, i = 36 gives 252 %
  // 251 = 1.
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<char>(i * 7 % 251);
  WriteText(make / "PROG.EXE", "MZ" + program);
  WriteText(make / "README.TXT", "A tool for the benchmark.\r\n");
  WriteText(make / "FILE_ID.DIZ", "BENCH - an upload of the benchmark\r\n second line\r\n");
  std::string zip = "cd '" + make.string() +
                    "' && zip -q -X SAMPLE.ZIP PROG.EXE README.TXT FILE_ID.DIZ >/dev/null 2>&1";
  if (std::system(zip.c_str()) != 0) return "zip cannot make the sample upload";
  return "";
}

}  // namespace

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The root must be fresh: copy_file throws where its target exists, so a second layout needs the
// first removed. Failed copies and directories throw too; the returned text covers the index and
// the making of the uploads.
std::string LayOutBbs(const std::string& rootText, const BbsLayout& layout) {
  fs::path root(rootText), c = root / "c";
  for (const char* dir : {"UPSIEVE", "PB/TEXT", "PB/MSG", "FILES/NEW", "FILES/BAD", "DOWNLOAD"})
    fs::create_directories(c / dir);
  fs::copy_file(kSource + "/contrib/UPSIEVE.CFG", c / "UPSIEVE/UPSIEVE.CFG");
  fs::copy_file(kSource + "/contrib/BANNER.TXT", c / "UPSIEVE/BANNER.TXT");
  fs::copy_file(kSource + "/contrib/clamav/UPSIEVE.NDB", c / "UPSIEVE/UPSIEVE.NDB");
  for (const char* screen : {"SIV__PA.ASC", "SIV_VIR.ASC"})
    fs::copy_file(kSource + "/contrib/screens/" + screen, c / "PB/TEXT" / screen);
  WriteText(c / "PB/FILECFG.PRO", AreaRecord("New uploads", "C:\\FILES\\NEW") +
                                      AreaRecord("Older files", "C:\\DOWNLOAD"));
  if (!WriteIndex((c / "PB/FILESIDX.PB").string(), layout.indexRecords))
    return "cannot write the index";
  WriteText(root / "bbshost.toml", Settings(root, layout));
  std::string error = MakeSample(root / "make");
  std::vector<fs::path> samples = {root / "make/SAMPLE.ZIP"};
  if (error.empty() && layout.typicalUploads) error = MakeTypicalUploads(root / "make", samples);
  if (!error.empty()) return error;
  std::string marker(40, '\0');
  // The name goes in without its terminating zero, 12 bytes with 28 zeros after them. It is the
  // same name that StartHost passes as --user.
  marker.replace(0, sizeof kCaller - 1, kCaller);
  for (int node = 1; node <= layout.nodes; ++node) {
    std::string n = std::to_string(node);
    if (layout.busyMarkers) WriteText(c / "PB" / ("SIV_BUSY." + n), marker);
    fs::create_directories(c / ("UPLOAD." + n));
    for (int i = 1; i <= layout.uploadsPerNode; ++i) {
      char name[16];
      // Node 3's upload 12 becomes UP030012.ZIP. The remainders keep the name at eight characters
      // and within the buffer, but upload 10001 would get the name of upload 1 and copy_file would
      // throw.
      std::snprintf(name, sizeof name, "UP%02d%04d.ZIP", node % 100, i % 10000);
      fs::copy_file(samples[(i - 1) % samples.size()], c / ("UPLOAD." + n) / name);
    }
  }
  fs::remove_all(root / "make");
  return "";
}

// The CPU time in seconds that process `pid` spent itself (not its children),
// read while it is ended but not yet waited for.
double OwnCpuSeconds(pid_t pid) {
  std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  // The program's name stands in parentheses and may itself hold blanks or parentheses, so fields
  // are counted from the last one. Two characters on, the text begins with field 3.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  // Fields 14 and 15 of the line (user and system time); the third is the state.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    // At 100 ticks a second, 250 user and 50 system ticks come to 3 seconds.
    if (i >= 14) ticks += std::atof(field.c_str());
  }
  return ticks / sysconf(_SC_CLK_TCK);
}

double RunQueueSeconds(pid_t pid) {
  std::istringstream fields(ReadText("/proc/" + std::to_string(pid) + "/schedstat"));
  double running = 0, waiting = 0;
  return fields >> running >> waiting ? waiting / 1e9 : 0;
}

double PeakMib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  // The kernel gives the value in KiB, so 65536 becomes 64 MiB. An ended process has no such line,
  // even before it is waited for.
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  return 0;
}

HostRun StartHost(const std::string& rootText, int node) {
  HostRun run;
  int keys[2];
  if (pipe(keys) != 0) return run;
  fs::path root(rootText);
  std::string config = (root / "bbshost.toml").string(), n = std::to_string(node);
  std::string screen = (root / ("screen." + n + ".out")).string();
  // Taken before the fork, so the wall time includes starting the process.
  run.start = Now();
  run.pid = fork();
  if (run.pid == 0) {
    int out = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_WRONLY);
    dup2(keys[0], 0);
    dup2(out, 1);
    dup2(null, 2);
    // This returns only when bbshost cannot be started; status 127 then makes Reap leave the run
    // marked as failed.
    execl(BBSHOST_PATH, BBSHOST_PATH, "--config", config.c_str(), "--local", "--user", kCaller,
          "--node", n.c_str(), MODULE_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  run.keys = keys[1];
  // The key stays readable and the line open until the run has ended: a
  // caller who is still there.
  if (run.pid < 0 || write(run.keys, "T", 1) != 1) {
    // Without its key the run cannot count as good: Reap sees the -1 and leaves seconds at -1, but
    // still waits for a child that was started.
    close(run.keys);
    run.keys = -1;
  }
  return run;
}

namespace {

// Whether the run's bbshost has ended (it is not waited for yet).
bool HasEnded(const HostRun& run) {
  siginfo_t info{};
  // WNOWAIT leaves the child to be waited for later. waitid also returns 0 when nothing has ended
  // yet, so the zeroed si_pid is what tells the two apart.
  return waitid(P_PID, run.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == run.pid;
}

// Fills in the times of a run seen ended (or killed, past its time limit)
// `seconds` after its start, and waits for it.
void Reap(HostRun& run, bool ended, double seconds) {
  if (run.keys >= 0) close(run.keys);
  if (!ended) kill(run.pid, SIGKILL);
  run.cpuSeconds = OwnCpuSeconds(run.pid);
  run.runQueueSeconds = RunQueueSeconds(run.pid);
  int status = 0;
  waitpid(run.pid, &status, 0);
  // The descriptor is closed by now, but its number still tells that the key was sent; that is why
  // it is cleared only afterwards.
  if (ended && run.keys >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    run.seconds = seconds;
  run.keys = -1;
}

}  // namespace

void FinishHost(HostRun& run, const std::function<void()>& sample, double sampleSeconds) {
  if (run.pid <= 0) return;
  bool ended = false;
  double sampled = 0;
  while (!ended && Now() - run.start < kRunSeconds) {
    ended = HasEnded(run);
    if (ended) break;
    if (Now() - sampled > sampleSeconds) {
      sampled = Now();
      // Memory has to be sampled while the process lives. FinishHosts takes no such samples, so
      // its runs keep a peakMib of 0.
      run.peakMib = std::max(run.peakMib, PeakMib(run.pid));
      // The callback runs inside the polling loop, so a slow one delays noticing the end and adds
      // to the measured seconds.
      if (sample) sample();
    }
    usleep(1000);
  }
  Reap(run, ended, Now() - run.start);
}

void FinishHosts(std::vector<HostRun>& runs) {
  std::vector<bool> reaped(runs.size());
  for (size_t left = runs.size(); left > 0; usleep(1000)) {
    for (size_t i = 0; i < runs.size(); ++i) {
      HostRun& run = runs[i];
      // A reaped child can no longer be found by HasEnded, so without this it would be taken for a
      // running one until the time limit.
      if (reaped[i]) continue;
      bool ended = run.pid > 0 && HasEnded(run);
      // A run that never started is counted off at once, or the loop would not finish. The time
      // limit counts from each run's own start.
      if (run.pid <= 0 || ended || Now() - run.start >= kRunSeconds) {
        if (run.pid > 0) Reap(run, ended, Now() - run.start);
        reaped[i] = true;
        --left;
      }
    }
  }
}

double ProgramSeconds(const std::string& root, int& programs) {
  double ms = 0;
  programs = 0;
  std::istringstream lines(ReadText(DrivePath(root, "PB/BBSHOST.LOG")));
  std::string line;
  while (std::getline(lines, line)) {
    size_t at = line.find(" after ");
    if (line.rfind("exit ", 0) != 0 || at == std::string::npos) continue;
    // The 7 is the length of " after ", and atof stops at the blank before the unit: "exit 0 after
    // 1500 ms" adds 1500.
    ms += std::atof(line.c_str() + at + 7);
    ++programs;
  }
  return ms / 1000;
}

// With the error code a missing directory counts as 0 instead of throwing. Other files there, such
// as FILES.BBS, are passed over.
int Accepted(const std::string& root) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(DrivePath(root, "FILES/NEW"), error))
    if (entry.path().extension() == ".ZIP" || entry.path().extension() == ".zip") ++count;
  return count;
}

// The relative path must not begin with a slash, which would make the path operator drop the root.
std::string DrivePath(const std::string& root, const std::string& relative) {
  return (fs::path(root) / "c" / relative).string();
}

// A file that cannot be opened gives an empty text, which OwnCpuSeconds turns into -1 and
// RunQueueSeconds into 0. Reading to the end needs no file size, which /proc reports as 0.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
