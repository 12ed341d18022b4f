// Big upload figures; see big_upload_figures.h.
#include "bench/big_upload_figures.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "bench/bench_bbs.h"
#include "bench/scanner_daemon.h"

namespace fs = std::filesystem;

namespace {

constexpr long kUploadBytes = 200L * 1000 * 1000;
constexpr int kSmallFiles = 5000;
constexpr double kMaxCheckRatio = 1.10;
constexpr double kMaxPeakMib = 64;
constexpr double kMaxDiskRatio = 3;
const std::string kSource = UPSIEVE_SOURCE_DIR;

void WriteNoise(const fs::path& path, long bytes, std::mt19937_64& random) {
  std::ofstream out(path, std::ios::binary);
  std::vector<unsigned long long> block(8192);
  for (long written = 0; written < bytes;) {
    for (auto& word : block) word = random();
    long n = std::min<long>(bytes - written, block.size() * sizeof block[0]);
    out.write(reinterpret_cast<const char*>(block.data()), n);
    written += n;
  }
}

// The archive under `name` in `dir`, of one file or of many; an error text.
std::string MakeArchive(const fs::path& dir, const std::string& name, bool many) {
  fs::path make = dir / "make";
  fs::create_directories(make);
  std::mt19937_64 random(200);
  // A description of its own, so that nobody is asked to type one.
  std::ofstream(make / "FILE_ID.DIZ", std::ios::binary) << "BIG - 200 MB of the benchmark\r\n";
  if (many) {
    for (int i = 0; i < kSmallFiles; ++i) {
      fs::path sub = make / ("DIR" + std::to_string(i / 500));
      fs::create_directories(sub);
      WriteNoise(sub / ("F" + std::to_string(i) + ".BIN"), kUploadBytes / kSmallFiles, random);
    }
  } else {
    WriteNoise(make / "DATA.BIN", kUploadBytes, random);
  }
  // Stored: the data does not compress, and zip need not find that out.
  std::string zip = "cd '" + make.string() + "' && zip -q -0 -r -X '" + (dir / name).string() +
                    "' . >/dev/null 2>&1";
  if (std::system(zip.c_str()) != 0) return "zip cannot make " + name;
  fs::remove_all(make);
  return "";
}

// Bytes of the files under `dir` (as allocated on the disk).
double DiskBytes(const fs::path& dir) {
  double bytes = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    struct stat info;
    if (lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
      bytes += static_cast<double>(info.st_blocks) * 512;
  }
  return bytes;
}

void CheckOne(FigureTable& table, const std::string& workDir, const std::string& clamdscan,
              const std::string& label, bool many) {
  std::string root = workDir + "/" + (many ? "many" : "one");
  BbsLayout layout;
  layout.uploadsPerNode = 0;
  layout.clamdscan = clamdscan;
  std::string error = LayOutBbs(root, layout);
  std::string name = many ? "MANY.ZIP" : "BIGDATA.ZIP";
  if (error.empty()) error = MakeArchive(DrivePath(root, "UPLOAD.1"), name, many);
  if (!error.empty()) {
    table.Add({label, error, "", false});
    return;
  }
  fs::path c = fs::path(root) / "c";
  double before = DiskBytes(c), upload = fs::file_size(c / "UPLOAD.1" / name), most = before;
  HostRun run = StartHost(root, 1);
  FinishHost(run, [&] { most = std::max(most, DiskBytes(c)); });
  int programs = 0;
  double outside = ProgramSeconds(root, programs);
  if (run.seconds < 0 || Accepted(root) != 1) {
    table.Add({label, "check failed (see " + root + ")", "", false});
    return;
  }
  table.AddInfo(label + ": check / outside programs",
                Fixed(run.seconds, 2) + " s / " + Fixed(outside, 2) + " s");
  table.AddAtMost(label + ": check / programs", run.seconds / outside, kMaxCheckRatio, "", 3);
  table.AddAtMost(label + ": peak RSS of bbshost and module", run.peakMib, kMaxPeakMib, "MiB", 1);
  table.AddAtMost(label + ": disk at its height / upload", (most - before + upload) / upload,
                  kMaxDiskRatio, "", 2);
  fs::remove_all(root);
}

}  // namespace

void AddBigUploadFigures(FigureTable& table, const std::string& workDir) {
  ScannerDaemon clamd(workDir + "/clamd", {kSource + "/contrib/clamav/UPSIEVE.NDB"});
  if (!clamd.Error().empty()) {
    table.Add({"200 MB upload", clamd.Error(), "", false});
    return;
  }
  CheckOne(table, workDir, clamd.ClamdscanCommand(), "200 MB, one file", false);
  CheckOne(table, workDir, clamd.ClamdscanCommand(), "200 MB, 5,000 files", true);
}
