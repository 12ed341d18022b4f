// Laying out a BBS; see setup_command.h.
#include "host/terminal/setup_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "dos/dos.h"
#include "host/terminal/host_paths.h"
#include "host/terminal/jam/jam_base.h"
#include "host/terminal/module_config.h"
#include "host/terminal/settings.h"
#include "host/terminal/sysop_commands.h"
#include "host/terminal/user_base.h"

namespace {

// Creates the drives, directories, files, message bases and user base that the settings name, and
// keeps what is already there, so setup can be run again. RunSetup sets the order and Layout does
// the single steps, printing a line for each and noting failures while later steps go on. The
// order matters: drive directories are made before MapDrives, DOS paths are resolved only after
// it, and UPSIEVE.CFG is copied before ConfigDirectories reads the directories it names.
bool Exists(const std::string& hostPath) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link counts as there and its name is left
  // alone.
  return lstat(hostPath.c_str(), &st) == 0;
}

std::string WithoutTrailingBackslash(std::string dir) {
  bool driveRoot = dir.size() == 3 && dir[1] == ':';
  while (dir.size() > 1 && dir.back() == '\\' && !driveRoot) dir.pop_back();
  return dir;
}

std::string JoinDos(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

bool ReadWhole(const std::string& path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  data = text.str();
  return true;
}

// Holds references only, so the request, settings, machine and stream must outlive it. The steps
// return nothing: a failure is printed and kept in failed_, which stays set.
class Layout {
 public:
  Layout(const SetupRequest& request, const Settings& settings, dos::Machine& machine,
         std::ostream& out)
      : request_(request), settings_(settings), machine_(machine), out_(out) {}

  bool failed() const { return failed_; }

  void Made(const std::string& what) { out_ << "made  " << what << "\n"; }
  void Kept(const std::string& what) { out_ << "kept  " << what << " (it is there)\n"; }
  void Failed(const std::string& what, const std::string& why) {
    out_ << "FAIL  " << what << ": " << why << "\n";
    failed_ = true;
  }

  // A DOS directory and the ones above it.
  void Directory(const std::string& dosPath) {
    std::string dir = WithoutTrailingBackslash(machine_.FullPath(dosPath));
    if (dir.empty()) return Failed(dosPath, "on no drive of [drives]");
    if (dos::KindOf(machine_, dir) == dos::EntryKind::kDirectory) return Kept(dir + "\\");
    // Starts at 3, past the root C:\, and makes the parents from the top down: C:\PB\MSG\SYSOP
    // gives C:\PB, then C:\PB\MSG. Their results are not checked, as a missing parent makes the
    // last MakeDir fail.
    for (size_t at = dir.find('\\', 3); at != std::string::npos; at = dir.find('\\', at + 1)) {
      std::string above = dir.substr(0, at);
      if (dos::KindOf(machine_, above) != dos::EntryKind::kDirectory) machine_.MakeDir(above);
    }
    if (machine_.MakeDir(dir) != dos::kErrNone)
      return Failed(dir + "\\", "cannot be made in " + machine_.HostPath(dir));
    Made(dir + "\\");
  }

  // A file with the given bytes, made only when nothing of that name is there.
  void File(const std::string& dosPath, const std::string& data) {
    std::string full = machine_.FullPath(dosPath);
    std::string host = machine_.HostPath(full);
    if (host.empty()) return Failed(dosPath, "on no drive of [drives]");
    if (Exists(host)) return Kept(full);
    // O_EXCL refuses a file that appeared after the check above, so an existing one is not
    // overwritten. open makes no parent directories; the caller has to make them first.
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // A short write counts as failed; with empty data, write returns 0, which equals the size.
    bool written =
        fd >= 0 && write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    if (fd >= 0) close(fd);
    if (!written) return Failed(full, "cannot be written at " + host);
    Made(full);
  }

  // A shipped file copied into a DOS directory.
  void Shipped(const std::string& relative, const std::string& dosDir, const std::string& name,
               const std::string& homeFrom = "", const std::string& homeTo = "") {
    std::string data;
    if (!ReadWhole(request_.shareDir + "/" + relative, data))
      return Failed(JoinDos(dosDir, name),
                    "the shipped " + relative + " is missing in " + request_.shareDir);
    if (!homeFrom.empty() && homeFrom != homeTo) {
      for (size_t at = 0; (at = data.find(homeFrom, at)) != std::string::npos; at += homeTo.size())
        data.replace(at, homeFrom.size(), homeTo);
    }
    File(JoinDos(dosDir, name), data);
  }

  void MessageBase(int area, const std::string& dosBase) {
    std::string host = machine_.HostPath(dosBase);
    std::string what = "message area " + std::to_string(area) + " " + dosBase;
    if (host.empty()) return Failed(what, "on no drive of [drives]");
    // Both spellings are tried because host file names may be case-sensitive.
    if (Exists(host + ".jhr") || Exists(host + ".JHR")) return Kept(what);
    jam::Base base;
    if (!base.Open(host)) return Failed(what, base.Error());
    Made(what);
  }

  void Users() {
    std::string path = UserBasePath(settings_, machine_);
    std::string what = "user base " + path;
    if (Exists(path)) return Kept(what);
    std::error_code ec;
    // With ec given, a file system error does not throw here; a directory that could not be made
    // shows up as a failed Open.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    UserBase users;
    std::string error;
    if (!users.Open(path, error)) return Failed(what, error);
    Made(what);
  }

  void FileAreas(const ModuleConfig& config) {
    std::string path = SystemFile(settings_, "FILECFG.PRO");
    std::string full = machine_.FullPath(path);
    if (Exists(machine_.HostPath(full))) return Kept(full);
    // atoi gives 0 for empty or non-numeric text, and FILECFG.PRO is then made empty, with no area
    // in it.
    int area = std::atoi(config.Value("ULAREA").c_str());
    std::string moveDir = config.Value("MOVEDIR");
    if (area < 1 || moveDir.empty()) return File(path, "");
    std::ostringstream quiet;
    std::string error;
    if (DefineFileArea(settings_, area, "New uploads", moveDir, quiet, error) != 0)
      return Failed(full, error);
    Made(full + " (area " + std::to_string(area) + " New uploads in " + moveDir + ")");
  }

 private:
  const SetupRequest& request_;
  const Settings& settings_;
  dos::Machine& machine_;
  std::ostream& out_;
  bool failed_ = false;
};

void Drives(const Settings& settings, Layout& layout) {
  for (const auto& [letter, dir] : settings.drives) {
    std::string what = std::string("drive ") + letter + ": " + dir;
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) {
      layout.Kept(what);
    } else if (std::filesystem::create_directories(dir, ec)) {
      layout.Made(what);
    } else {
      // create_directories can return false without an error when it made nothing, hence the
      // fallback text.
      layout.Failed(what, ec ? ec.message() : "cannot be made");
    }
  }
}

// The directories UPSIEVE.CFG names, read the way a run of each node reads it.
void ConfigDirectories(const SetupRequest& request, const Settings& settings, dos::Machine& machine,
                       Layout& layout, ModuleConfig& first) {
  std::string systemDir = WithoutTrailingBackslash(machine.FullPath(settings.system));
  // With first = 3 and last = 9 in the settings, nodes 3 to 9 are read; without nodesFromSettings,
  // nodes 1 to request.nodes.
  int firstNode = request.nodesFromSettings ? settings.firstNode : 1;
  int lastNode = request.nodesFromSettings ? settings.lastNode : request.nodes;
  for (int node = firstNode; node <= lastNode; ++node) {
    ModuleConfig config;
    std::string error;
    if (!ReadModuleConfig(request.modulePath, machine, node, systemDir, config, error))
      return layout.Failed("UPSIEVE.CFG", error);
    if (config.refused)
      return layout.Failed("UPSIEVE.CFG", "the module refuses it (bbshost check says why)");
    // MOVEDIR and BADDIR are taken from the first node alone, and its config goes back to the
    // caller for FileAreas.
    if (node == firstNode) {
      first = config;
      for (const char* key : {"MOVEDIR", "BADDIR"}) {
        if (!config.Value(key).empty()) layout.Directory(config.Value(key));
      }
    }
    // Looked up for each node, as they may differ; a directory two nodes share is made once and
    // then reported as kept.
    for (const char* key : {"ULDIR", "TESTDIR"}) {
      if (!config.Value(key).empty()) layout.Directory(config.Value(key));
    }
  }
}

}  // namespace

// Returns 2 with a reason in error when setup cannot go ahead, 1 when a step failed and is listed
// in out, 0 when none failed.
int RunSetup(const SetupRequest& request, std::ostream& out, std::string& error) {
  Settings settings;
  if (!LoadSettings(request.settingsPath, settings, error)) return 2;
  if (request.shareDir.empty()) {
    error = "setup: the shipped files (share/upsieve) are not found beside bbshost";
    return 2;
  }
  if (geteuid() == 0)
    out << "note  setup runs as root: what it makes belongs to root; run it as the user the node "
           "runs as\n";
  dos::Machine machine;
  Layout layout(request, settings, machine, out);
  Drives(settings, layout);
  if (!MapDrives(settings, machine, error)) return 2;
  dos::SetCurrent(&machine);

  std::string home = WithoutTrailingBackslash(machine.FullPath(settings.home));
  layout.Directory(settings.home);
  layout.Shipped("UPSIEVE.CFG", home, "UPSIEVE.CFG", "C:\\UPSIEVE\\", home + "\\");
  layout.Shipped("BANNER.TXT", home, "BANNER.TXT");
  layout.Shipped("clamav/UPSIEVE.NDB", home, "UPSIEVE.NDB");
  layout.Shipped("clamav/UPSIEVE2.NDB", home, "UPSIEVE2.NDB");
  layout.Directory(settings.system);
  layout.Directory(settings.text);
  layout.Shipped("screens/SIV__PA.ASC", settings.text, "SIV__PA.ASC");
  layout.Shipped("screens/SIV_VIR.ASC", settings.text, "SIV_VIR.ASC");
  layout.File(SystemFile(settings, "FILESIDX.PB"), "");

  ModuleConfig config;
  if (SetUpMachine(settings, machine, error))
    ConfigDirectories(request, settings, machine, layout, config);
  else
    layout.Failed("home " + settings.home, error);
  layout.FileAreas(config);

  for (const auto& [area, base] : settings.messages) {
    size_t slash = base.rfind('\\');
    // A backslash at index 2 is the root's, as in C:\MAIL, and needs no directory; C:\PB\MSG\SYSOP
    // has its last at 9, so C:\PB\MSG is made.
    if (slash != std::string::npos && slash > 2) layout.Directory(base.substr(0, slash));
    layout.MessageBase(area, base);
  }
  layout.Users();
  out << (layout.failed() ? "setup is not complete: see FAIL above\n"
                          : "setup done: bbshost --config " + request.settingsPath +
                                " check tells whether the node is sound\n");
  return layout.failed() ? 1 : 0;
}
