// The program runner; see program_runner.h.
#include "host/terminal/program_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

#include "dos/dos.h"
#include "host/terminal/dos_command_line.h"

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Where the last part of a DOS path begins.
size_t LastPartStart(const std::string& path) {
  size_t cut = path.find_last_of("\\:/");
  return cut == std::string::npos ? 0 : cut + 1;
}

bool HasWildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool EntryExists(const std::string& hostPath) {
  struct stat st;
  return !hostPath.empty() && lstat(hostPath.c_str(), &st) == 0;
}

// A program name looked up along PATH, without the cache.
std::string SearchPath(const std::string& name, const std::string& dirs) {
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

// A host program name resolved on PATH; empty when not found. As a shell
// does, the host remembers where it found a name on a PATH and looks there
// first: the walk along PATH is made again only when that program is gone.
std::string FindOnPath(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, std::string> found;
  std::lock_guard<std::mutex> lock(mutex);
  auto key = std::make_pair(dirs, name);
  auto known = found.find(key);
  if (known != found.end() && IsExecutableFile(known->second)) return known->second;
  std::string program = SearchPath(name, dirs);
  if (program.empty())
    found.erase(key);
  else
    found[key] = program;
  return program;
}

std::vector<std::string> SplitBlanks(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// True for a word the module means as a DOS path: one with a mapped drive, a
// backslash or wildcards, or a name with a dot that exists in the current
// directory. Switches (`-x`, `/p`) never are.
bool IsDosPath(const std::string& word, const dos::Machine& machine) {
  if (word.empty() || word[0] == '-' || word[0] == '/') return false;
  if (word.size() >= 2 && word[1] == ':' && std::isalpha(static_cast<unsigned char>(word[0])))
    return !machine.DriveRoot(std::toupper(static_cast<unsigned char>(word[0])) - 'A').empty();
  if (word.find('\\') != std::string::npos || HasWildcards(word)) return true;
  return word.find('.') != std::string::npos && EntryExists(machine.HostPath(word));
}

// A directory itself, not a link to one.
bool IsDirectory(const std::string& hostPath) {
  struct stat st;
  return lstat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Appends the host form of one DOS path word: its matches in DOS order when
// its last part holds wildcards (hidden and system entries left out, as a DOS
// search leaves them), else its translation. Those that are directories are
// also added to `dirs`.
void AddTranslated(const std::string& word, dos::Machine& machine, std::vector<std::string>& out,
                   std::vector<std::string>& dirs) {
  size_t last = LastPartStart(word);
  std::vector<dos::NameMatch> matches;
  if (HasWildcards(word.substr(last)) && machine.MatchNames(word, matches) && !matches.empty()) {
    for (dos::NameMatch& match : matches) {
      // A link is never shown as a directory.
      if (match.directory) dirs.push_back(match.hostPath);
      out.push_back(std::move(match.hostPath));
    }
    return;
  }
  std::string host = machine.HostPath(word);
  out.push_back(host.empty() ? word : host);
  if (IsDirectory(out.back())) dirs.push_back(out.back());
}

// The length of a switch that has an absolute DOS path glued to it, as in
// "-zC:\BANNER.TXT" (an archive comment file) or "-oC:\UPTEST.1\" (a target
// directory); 0 for any other word. Only a drive letter, a colon and a
// backslash right behind one or two switch letters count.
size_t GluedSwitchLength(const std::string& word, const dos::Machine& machine) {
  if (word.size() < 2 || (word[0] != '-' && word[0] != '/')) return 0;
  for (size_t letters = 1; letters <= 2; ++letters) {
    size_t at = 1 + letters;
    if (word.size() < at + 3) return 0;
    if (!std::isalpha(static_cast<unsigned char>(word[at - 1]))) return 0;
    if (std::isalpha(static_cast<unsigned char>(word[at])) && word[at + 1] == ':' &&
        word[at + 2] == '\\' &&
        !machine.DriveRoot(std::toupper(static_cast<unsigned char>(word[at])) - 'A').empty())
      return at;
  }
  return 0;
}

}  // namespace

std::vector<std::string> LookUpProgram(const std::string& program, const ProgramMap& programs,
                                       bool& dosProgram) {
  dosProgram = false;
  std::string base = program.substr(LastPartStart(program));
  std::string upper = Upper(base);
  for (const char* ext : {".EXE", ".COM", ".BAT"}) {
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ext) == 0) {
      upper.resize(upper.size() - 4);
      base.resize(base.size() - 4);
      break;
    }
  }
  // The tree delete tool reads DOS paths only: a host path would look like a
  // switch to it, and it would purge its current directory instead.
  const bool purgeTool = upper == "PURG_SIV";
  auto it = programs.find(upper);
  if (it != programs.end()) {
    std::vector<std::string> words = SplitBlanks(it->second.command);
    if (words.empty()) return {};
    words[0] = FindOnPath(words[0]);
    if (words[0].empty()) return {};
    dosProgram = it->second.dos || purgeTool;
    return words;
  }
  if (base.empty() || base.find('/') != std::string::npos) return {};
  std::string found = FindOnPath(base);
  if (found.empty()) found = FindOnPath(Lower(base));
  if (found.empty()) return {};
  dosProgram = purgeTool;
  return {found};
}

PreparedProgram PrepareProgramLine(const std::string& line, dos::Machine& machine,
                                   const ProgramMap& programs) {
  PreparedProgram prepared;
  DosCommandLine split = SplitDosCommandLine(DropHostFlags(line));
  if (!split.error.empty()) {
    prepared.error = split.error;
    return prepared;
  }
  if (split.words.empty()) {
    prepared.error = "no program named";
    return prepared;
  }
  prepared.argv = LookUpProgram(split.words[0], programs, prepared.dosProgram);
  if (prepared.argv.empty()) {
    prepared.error = "unknown program " + split.words[0];
    return prepared;
  }
  for (size_t i = 1; i < split.words.size(); ++i) {
    const std::string& word = split.words[i];
    size_t glued = prepared.dosProgram ? 0 : GluedSwitchLength(word, machine);
    if (!prepared.dosProgram && IsDosPath(word, machine)) {
      AddTranslated(word, machine, prepared.argv, prepared.watchedDirs);
    } else if (glued > 0) {
      std::string host = machine.HostPath(word.substr(glued));
      prepared.argv.push_back(host.empty() ? word : word.substr(0, glued) + host);
    } else {
      prepared.argv.push_back(word);
    }
  }
  for (auto [dosPath, hostPath] :
       {std::pair{&split.input, &prepared.input}, std::pair{&split.output, &prepared.output}}) {
    if (dosPath->empty()) continue;
    *hostPath = machine.HostPath(*dosPath);
    if (hostPath->empty()) {
      prepared.error = "redirection to an unmapped drive: " + *dosPath;
      return prepared;
    }
  }
  prepared.append = split.append;
  prepared.workDir = machine.CurrentHostDir();
  if (prepared.dosProgram) prepared.driveMap = machine.MapText();
  return prepared;
}

int RunProgramLine(const std::string& line, dos::Machine& machine, const ProgramMap& programs,
                   const RunOptions& options) {
  return RunPreparedProgram(PrepareProgramLine(line, machine, programs), options);
}
