// The benchmark program: measures the costs that are the module's and the
// host's own, each beside the physical limit it is held against, and prints
// one table. Exit status 0 when every limit holds, 1 when one does not.
//
//   upsieve_bench [--csv FILE] [index] [screens] [uploads] [telnet] [big] [nodes]
//                 [scanners] [trees]
//
// Without a part named, every part runs; --csv writes the table to FILE too.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "bench/big_upload_figures.h"
#include "bench/figures.h"
#include "bench/index_figures.h"
#include "bench/node_figures.h"
#include "bench/scanner_figures.h"
#include "bench/screen_figures.h"
#include "bench/telnet_figures.h"
#include "bench/tree_figures.h"
#include "bench/upload_figures.h"

namespace {

// A scratch directory on the disk the benchmark is asked to measure.
std::string MakeWorkDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/upsieve-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) return "";
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--index-child")
    return RunIndexOperation(argv[2], argv[3]);
  std::string csv;
  std::set<std::string> parts;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--csv" && i + 1 < argc)
      csv = argv[++i];
    else
      parts.insert(argv[i]);
  }
  auto wanted = [&](const char* part) { return parts.empty() || parts.count(part) > 0; };

  std::string work = MakeWorkDir();
  if (work.empty()) {
    std::perror("upsieve_bench: scratch directory");
    return 2;
  }
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  FigureTable table;
  if (wanted("index")) AddIndexFigures(table, work + "/index", self);
  if (wanted("screens")) {
    std::filesystem::create_directories(work + "/screens");
    AddScreenFigures(table, work + "/screens");
  }
  if (wanted("uploads")) AddUploadFigures(table, work + "/uploads");
  if (wanted("telnet")) AddTelnetFigures(table, work + "/telnet");
  if (wanted("big")) AddBigUploadFigures(table, work + "/big");
  if (wanted("nodes")) AddNodeFigures(table, work + "/nodes");
  if (wanted("scanners")) AddScannerFigures(table, work + "/scanners");
  if (wanted("trees")) AddTreeFigures(table, work + "/trees");
  bool holds = table.Print();
  if (!csv.empty() && !table.WriteCsv(csv)) {
    std::perror(("upsieve_bench: " + csv).c_str());
    holds = false;
  }
  // What a failed figure left behind stays for a look.
  if (holds)
    std::filesystem::remove_all(work);
  else
    std::printf("scratch files kept in %s\n", work.c_str());
  return holds ? 0 : 1;
}
