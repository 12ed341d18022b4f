// The drive map of a machine: letters mapped to host directories, the current
// drive, and the current directory of each drive.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

namespace {

// Either case gives 0 to 25, so 'c' and 'C' are both 2. The -1 for any other character must be
// refused before it is used as an index.
int DriveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

// Not owned: whoever calls SetCurrent keeps the machine alive until another pointer, or null,
// takes its place.
Machine* gCurrent = nullptr;

}  // namespace

// An absolute host path with "." and ".." applied and no trailing "/".
std::string NormalHostPath(const std::string& path) {
  std::string full = path;
  // An empty path counts as relative and becomes the working directory. The empty result on
  // failure is what MapDrive tests for.
  if (full.empty() || full[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return {};
    full = std::string(cwd) + "/" + full;
  }
  std::vector<std::string> parts;
  size_t at = 0;
  // Empty parts are dropped, so "/a//b/" gives "/a/b". The last pass ends with `at` one past the
  // size, which stops the loop.
  while (at <= full.size()) {
    size_t slash = full.find('/', at);
    if (slash == std::string::npos) slash = full.size();
    std::string part = full.substr(at, slash - at);
    if (part == "..") {
      // A ".." at the top has nothing to remove, so "/../a" is "/a". This works on text alone: a
      // link before ".." is not followed.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string normal;
  for (const std::string& p : parts) normal += "/" + p;
  return normal.empty() ? "/" : normal;
}

Machine::Machine() : state_(std::make_unique<State>()) {}

const Machine::State& StateOf(const Machine& machine) { return *machine.state_; }
Machine::~Machine() = default;

// A refusal leaves the state untouched. Mapping a letter again replaces its root.
bool Machine::MapDrive(char letter, const std::string& hostDir) {
  int index = DriveIndex(letter);
  if (index < 0 || hostDir.empty()) return false;
  std::string root = NormalHostPath(hostDir);
  // The drive map travels as "C=dir;D=dir"; a ";" could not be told apart.
  if (root.empty() || root.find(';') != std::string::npos) return false;
  struct stat st {};
  // stat follows links, so a link to a directory is accepted as a root.
  if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  Drive& drive = state_->drives[index];
  drive.mapped = true;
  drive.root = root;
  char real[PATH_MAX];
  // `root` keeps the path as mapped, `realRoot` the one with its links resolved, or the same path
  // if that fails.
  drive.realRoot = realpath(root.c_str(), real) != nullptr ? real : root;
  drive.cwd.clear();
  // Only the first drive mapped becomes current; later ones leave it alone.
  if (state_->current < 0) state_->current = index;
  return true;
}

// The text lists roots in letter order, without the current drive or any current directory.
std::string Machine::MapText() const {
  std::string text;
  for (int i = 0; i < 26; ++i) {
    const Drive& drive = state_->drives[i];
    if (!drive.mapped) continue;
    if (!text.empty()) text += ";";
    text += static_cast<char>('A' + i);
    text += "=" + drive.root;
  }
  return text;
}

// Replaces the whole state, even when nothing can be loaded. Bad items are skipped, and the result
// tells whether at least one drive was mapped.
bool Machine::LoadMapText(const std::string& text) {
  *state_ = State{};
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(at, end - at);
    if (item.size() >= 3 && item[1] == '=') MapDrive(item[0], item.substr(2));
    at = end + 1;
  }
  return state_->current >= 0;
}

std::string Machine::DriveRoot(int drive) const {
  if (drive < 0 || drive >= 26 || !state_->drives[drive].mapped) return {};
  return state_->drives[drive].root;
}

int Machine::CurrentDrive() const { return state_->current; }

bool Machine::SetCurrentDrive(int drive) {
  if (drive < 0 || drive >= 26 || !state_->drives[drive].mapped) return false;
  state_->current = drive;
  return true;
}

bool Machine::GetCurrentDir(int drive, std::string& out) const {
  // Here 0 is the current drive and 1 is A:, whereas DriveRoot and SetCurrentDrive count A: as 0.
  int index = drive == 0 ? state_->current : drive - 1;
  if (index < 0 || index >= 26 || !state_->drives[index].mapped) return false;
  const Drive& current = state_->drives[index];
  // "C:\\BBS\\UPLOAD" without its drive and first backslash.
  out = FormatPath(current, DosPath::OfHostNames(index, current.cwd)).substr(3);
  return true;
}

bool Machine::EnterHostDir(const std::string& hostDir) {
  std::string dosPath = DosPathOf(hostDir);
  DosPath path;
  if (dosPath.empty() || !ParsePath(*state_, dosPath, path)) return false;
  std::vector<std::string> hostNames;
  // State changes only after the directory has opened, so a failure keeps the old drive and
  // directory.
  Fd dir = OpenDosDir(state_->drives[path.drive], path, &hostNames);
  if (!dir.ok()) return false;
  state_->current = path.drive;
  state_->drives[path.drive].cwd = hostNames;
  return true;
}

Machine& Current() {
  static Machine empty;
  // Without a current machine, callers share this one instance, which starts with no drive mapped.
  return gCurrent != nullptr ? *gCurrent : empty;
}

void SetCurrent(Machine* machine) { gCurrent = machine; }

}  // namespace dos
