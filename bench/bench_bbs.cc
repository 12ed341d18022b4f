// The benchmarks' BBS; see bench_bbs.h.
#include "bench/bench_bbs.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bench/index_files.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = UPSIEVE_SOURCE_DIR;

// One FILECFG.PRO record: the area's name and its file directory.
std::string AreaRecord(const std::string& name, const std::string& directory) {
  std::string record(266, '\0');
  record.replace(0, name.size(), name);
  record.replace(160, directory.size(), directory);
  return record;
}

// bbshost settings for the BBS under `root`.
std::string Settings(const fs::path& root) {
  std::string c = (root / "c").string(), adapters = kSource + "/contrib/adapters";
  return "[drives]\nC = \"" + c +
         "\"\n\n"
         "[host]\nhome = 'C:\\UPSIEVE'\nsystem = 'C:\\PB'\nsysop = \"Bench Sysop\"\n"
         "text = 'C:\\PB\\TEXT'\nusers = \"" +
         (root / "users.sqlite").string() +
         "\"\npause_factor = 0\n\n"
         "[messages]\n1 = 'C:\\PB\\MSG\\SYSOP'\n2 = 'C:\\PB\\MSG\\USERS'\n\n"
         "[programs]\nPKZIP = \"" +
         adapters + "/pkzip\"\nCLAMSCAN = \"clamscan\"\nUNZIP-TO = \"" + adapters +
         "/unzip-to\"\nPURG_SIV = { command = \"" + PURG_SIV_PATH +
         "\", dos = true }\n\n[terminal]\ncharset = \"cp437\"\n";
}

}  // namespace

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The CPU time in seconds that process `pid` spent itself (not its children),
// read while it is ended but not yet waited for.
double OwnCpuSeconds(pid_t pid) {
  std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double ticks = 0;
  // Fields 14 and 15 of the line (user and system time); the third is the state.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::atof(field.c_str());
  }
  return ticks / sysconf(_SC_CLK_TCK);
}

std::string LayOutBbs(const fs::path& root, long indexRecords) {
  fs::path c = root / "c";
  for (const char* dir :
       {"UPSIEVE", "PB/TEXT", "PB/MSG", "UPLOAD.1", "FILES/NEW", "FILES/BAD", "DOWNLOAD"})
    fs::create_directories(c / dir);
  fs::copy_file(kSource + "/contrib/UPSIEVE.CFG", c / "UPSIEVE/UPSIEVE.CFG");
  fs::copy_file(kSource + "/contrib/BANNER.TXT", c / "UPSIEVE/BANNER.TXT");
  fs::copy_file(kSource + "/contrib/clamav/UPSIEVE.NDB", c / "UPSIEVE/UPSIEVE.NDB");
  for (const char* screen : {"SIV__PA.ASC", "SIV_VIR.ASC"})
    fs::copy_file(kSource + "/contrib/screens/" + screen, c / "PB/TEXT" / screen);
  WriteText(c / "PB/FILECFG.PRO", AreaRecord("New uploads", "C:\\FILES\\NEW") +
                                      AreaRecord("Older files", "C:\\DOWNLOAD"));
  if (!WriteIndex((c / "PB/FILESIDX.PB").string(), indexRecords)) return "cannot write the index";
  WriteText(root / "bbshost.toml", Settings(root));
  return "";
}
