// Checking a node; see check_command.h.
#include "host/terminal/check_command.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <vector>

#include "dos/dos.h"
#include "host/terminal/clamd_answer.h"
#include "host/terminal/host_paths.h"
#include "host/terminal/module_config.h"
#include "host/terminal/program_runner.h"
#include "host/terminal/settings.h"

namespace {

// The limit for one program on one sample. Two scanners on two samples each make four runs, so
// they can take 240 seconds together.
constexpr int kProgramSeconds = 60;
constexpr int kClamdSeconds = 10;

// The drive root is recognised before the loop and keeps its backslash, because "C:" alone is not
// the root in DOS: "C:\" stays as it is, while "C:\SIEVE\" becomes "C:\SIEVE".
std::string WithoutTrailingBackslash(std::string dir) {
  bool driveRoot = dir.size() == 3 && dir[1] == ':';
  while (dir.size() > 1 && dir.back() == '\\' && !driveRoot) dir.pop_back();
  return dir;
}

// Adds a backslash only where one is missing: "C:\" and "A.TXT" give "C:\A.TXT", and so do "C:"
// and "A.TXT". An empty directory leaves the bare name.
std::string JoinDos(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

// stat follows symbolic links, so a link whose target is gone counts as missing, and so does an
// empty path.
bool HostExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

// Writable, and enterable for a directory: what access() says for this user,
// read-only mounts included.
bool Writable(const std::string& hostPath, bool directory) {
  return access(hostPath.c_str(), directory ? W_OK | X_OK : W_OK) == 0;
}

// Leading blanks are skipped, and blank text gives an empty word.
std::string FirstWord(const std::string& text) {
  std::istringstream words(text);
  std::string word;
  words >> word;
  return word;
}

// Walks through the node's setup in the order of Run and writes a line for each finding. The steps
// share settings_, machine_ and config_, which earlier steps fill for later ones, so their order
// matters. A FAIL is remembered but does not by itself end the check; Run decides where going on
// makes no sense.
class Checker {
 public:
  Checker(const CheckRequest& request, std::ostream& out) : request_(request), out_(out) {}

  // Only Fail sets firstProblem_, so a node with nothing worse than WARN lines is sound.
  bool sound() const { return firstProblem_.empty(); }
  const std::string& firstProblem() const { return firstProblem_; }

  // Before a run only what would break it in the middle of a caller's
  // upload: what the module refuses by itself (another VERSION, no ULDIR, a
  // missing MOVEDIR) it tells the caller and logs as a run does.
  void Run() {
    if (!ReadSettings()) return;
    // The plain host directories are tested before MapDrives uses them, so that each bad drive
    // gets its own line with advice.
    NodeRange();
    Drives();
    if (!MapDrives(settings_, machine_, error_))
      return Fail("settings " + request_.settingsPath, error_);
    dos::SetCurrent(&machine_);
    HostDirectories();
    // The DOS paths below need working drives and directories, so the check ends here after a
    // failure. The drives, the home and the system directory have been listed by then, so one
    // check shows more than the first fault among them.
    if (!sound()) return;
    if (!SetUpMachine(settings_, machine_, error_)) return Fail("home " + settings_.home, error_);
    HostLog();
    if (!request_.beforeRun) {
      HostFiles();
      NodeLocks();
    }
    ModuleSettings();
    if (!request_.beforeRun) {
      ProgramMap();
      MessageAreas();
      Unpackers();
      Scanners();
    }
    UserBase();
  }

 private:
  void Ok(const std::string& what) { out_ << "OK    " << what << "\n"; }
  void Warn(const std::string& what, const std::string& why) {
    out_ << "WARN  " << what << ": " << why << "\n";
  }
  void Fail(const std::string& what, const std::string& why) {
    std::string line = what + ": " + why;
    out_ << "FAIL  " << line << "\n";
    // Later failures reach the output alone; FirstRunProblem hands just this first one to its
    // caller.
    if (firstProblem_.empty()) firstProblem_ = line;
  }

  bool ReadSettings() {
    if (!LoadSettings(request_.settingsPath, settings_, error_)) {
      Fail("settings", error_);
      return false;
    }
    Ok("settings " + request_.settingsPath);
    // An unknown key, such as a misspelt one, warns and does not make the node unsound.
    for (const std::string& key : UnknownSettingsKeys(request_.settingsPath))
      Warn("settings " + request_.settingsPath + ":" + key, "not a key bbshost knows; ignored");
    return true;
  }

  // The nodes whose directories and lock are checked.
  void NodeRange() {
    // Without nodesFromSettings the range stays as the request gave it, set where the members are
    // declared.
    if (request_.nodesFromSettings) {
      firstNode_ = settings_.firstNode;
      lastNode_ = settings_.lastNode;
    }
    Ok("nodes " + std::to_string(firstNode_) + " to " + std::to_string(lastNode_) +
       (request_.nodesFromSettings ? " ([nodes] of the settings)" : " (--nodes)"));
  }

  // The lock file that --node auto takes a node's byte in must open for
  // writing, or no caller gets a node.
  void NodeLocks() {
    std::string host = NodeLockPath(settings_, machine_);
    std::string what = "node locks " + host;
    // O_CREAT makes a missing lock file, and the check leaves it in place. No byte is locked here,
    // so nodes in use are not disturbed.
    int fd = open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
      return Fail(what, std::string(std::strerror(errno)) +
                            "; the system directory must be writable by this user");
    close(fd);
    Ok(what);
  }

  void Drives() {
    // These are host directories, tested without the DOS machine, which has no drives mapped yet.
    // The error code keeps is_directory from throwing; a path it cannot examine is reported as no
    // directory.
    for (const auto& [letter, dir] : settings_.drives) {
      std::string what = std::string("drive ") + letter + ": " + dir;
      std::error_code ec;
      if (!std::filesystem::is_directory(dir, ec))
        Fail(what, "no such directory; run bbshost --config " + request_.settingsPath + " setup");
      else if (!Writable(dir, true))
        Fail(what, "not writable by this user; chown it to the user the node runs as");
      else
        Ok(what);
    }
  }

  // A DOS directory the run writes in (or only reads, `write` false).
  void Directory(const std::string& label, const std::string& dosPath, bool write = true) {
    // FullPath gives an empty string for a path on no mapped drive; the line then shows the path
    // as the settings spell it.
    std::string dir = WithoutTrailingBackslash(machine_.FullPath(dosPath));
    std::string what = label + " " + (dir.empty() ? dosPath : dir + "\\");
    // The label is part of the key: the same label and path are reported once, but an ULDIR shared
    // by nodes 1 and 2 gets a line for each node.
    if (!checkedDirs_.insert(what).second) return;
    if (dir.empty()) return Fail(what, "on no drive of [drives]");
    std::string host = machine_.HostPath(dir);
    if (dos::KindOf(machine_, dir) != dos::EntryKind::kDirectory)
      return Fail(what, "no such directory (" + host + "); run setup or make it");
    if (write && !Writable(host, true))
      return Fail(what, "not writable by this user (" + host + ")");
    Ok(what);
  }

  void HostDirectories() {
    Directory("home", settings_.home);
    Directory("system directory", settings_.system);
    if (!request_.beforeRun) Directory("text directory", settings_.text, false);
  }

  // With `needed` false a missing file only warns, but one that is present and cannot be read
  // still fails. `write` chooses whether write or read permission is tested.
  void File(const std::string& label, const std::string& dosPath, bool write, bool needed = true) {
    std::string full = machine_.FullPath(dosPath);
    std::string host = machine_.HostPath(full);
    std::string what = label + " " + full;
    if (dos::KindOf(machine_, full) != dos::EntryKind::kFile) {
      if (!needed) return Warn(what, "missing (" + host + "); run setup to put the default in");
      return Fail(what, "missing (" + host + "); run setup");
    }
    if (write && !Writable(host, false)) return Fail(what, "not writable by this user");
    if (!write && access(host.c_str(), R_OK) != 0) return Fail(what, "not readable by this user");
    Ok(what);
  }

  void HostFiles() {
    File("configuration", JoinDos(settings_.home, "UPSIEVE.CFG"), false);
    // The index is the one file of this list that must be writable; for the others reading is
    // enough.
    File("file index", SystemFile(settings_, "FILESIDX.PB"), true);
    File("file areas", SystemFile(settings_, "FILECFG.PRO"), false);
    File("screen", JoinDos(settings_.text, "SIV__PA.ASC"), false, false);
    File("screen", JoinDos(settings_.text, "SIV_VIR.ASC"), false, false);
  }

  void HostLog() {
    std::string log = HostLogPath(settings_, machine_);
    // Opened for appending and created when missing, with the same flags as OpenCall, so that this
    // check and a real run meet the same permissions. Nothing is written to it.
    int fd = open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Fail("host's log " + log, "cannot be written by this user");
    close(fd);
    Ok("host's log " + log);
  }

  // UPSIEVE.CFG read by the module itself, once per node.
  void ModuleSettings() {
    std::string systemDir = WithoutTrailingBackslash(machine_.FullPath(settings_.system));
    // The settings are read again for each node because a value such as ULDIR may differ from node
    // to node. A failed read or a refusal ends the loop, so the later nodes are not tried.
    for (int node = firstNode_; node <= lastNode_; ++node) {
      ModuleConfig config;
      std::string home = WithoutTrailingBackslash(machine_.FullPath(settings_.home));
      if (!ReadModuleConfig(request_.modulePath, machine_, node, systemDir, config, error_)) {
        // A run names a module that cannot be loaded in its own words.
        if (!request_.beforeRun) Fail("UPSIEVE.CFG", error_);
        return;
      }
      // Goes back to the home directory, whatever directory the read left current, before the
      // paths of the settings are resolved.
      machine_.ChangeDir(home);
      // Before a run the first node's settings are enough: its programs are looked up, and the
      // loop ends without testing directories.
      if (request_.beforeRun) return ConfigPrograms(config);
      if (config.refused) {
        std::string version = config.Value("VERSION");
        return Fail(JoinDos(home, "UPSIEVE.CFG"),
                    "the module refuses it (VERSION " + (version.empty() ? "empty" : version) +
                        "); the first VERSION line must read VERSION 2.10");
      }
      // What does not depend on the node is reported once, with the first node; the loop then
      // tests just the two directories for every node it reaches.
      if (node == firstNode_) FirstNodeSettings(config);
      NodeDirectory(config, "ULDIR", node);
      NodeDirectory(config, "TESTDIR", node);
    }
  }

  void FirstNodeSettings(const ModuleConfig& config) {
    std::string cfg =
        JoinDos(WithoutTrailingBackslash(machine_.FullPath(settings_.home)), "UPSIEVE.CFG");
    // Each note from reading the settings makes the node unsound, even though the line after it
    // says that the file was read.
    for (const std::string& note : config.notes) Fail(cfg, note);
    Ok(cfg + " read by the module: " + std::to_string(config.protocols.size()) + " protocol(s), " +
       std::to_string(config.packers.size()) + " packer(s)");
    for (const char* key : {"MOVEDIR", "BADDIR"}) {
      if (config.Value(key).empty())
        Warn(std::string(key), "not set: files go to the home directory");
      else
        Directory(key, config.Value(key));
    }
    for (const char* key : {"BANNER", "INCLUDEFILE"}) {
      if (!config.Value(key).empty()) File(key, config.Value(key), false);
    }
    for (const char* key : {"SYSOPAREA", "USERAREA"}) {
      // atoi gives 0 for an empty value or one that is no number, so an unset area passes just
      // like an area set to 0.
      int area = std::atoi(config.Value(key).c_str());
      if (area != 0 && settings_.messages.count(area) == 0)
        Fail(std::string(key) + " " + std::to_string(area),
             "no such area in [messages]; add it there or set the area to 0");
    }
    if (config.protocols.empty() && config.Value("SCANNER1").empty())
      Warn(cfg, "names no PROTOCOL and no SCANNER1");
    ConfigPrograms(config);
    // Unpackers and Scanners work from this copy. If the first node's settings could not be read
    // or were refused, config_ stays empty and those two steps have nothing to try.
    config_ = config;
  }

  // A protocol's third field is a whole command line, so its first word is looked up; the packer
  // fields and the scanner keys are looked up as they stand.
  void ConfigPrograms(const ModuleConfig& config) {
    for (const auto& protocol : config.protocols)
      Program("protocol " + protocol[0] + " (" + protocol[1] + ")", FirstWord(protocol[2]));
    for (const auto& packer : config.packers) {
      Program("packer " + packer[0] + " pack program", packer[1]);
      Program("packer " + packer[0] + " unpack program", packer[2]);
    }
    for (const char* key : {"SCANNER1", "SCANNER2"}) {
      if (!config.Value(key).empty()) Program(key, config.Value(key));
    }
    // Looked up whatever the settings name, since no key of UPSIEVE.CFG is consulted for it.
    Program("tree delete tool", "PURG_SIV.EXE");
  }

  // An empty value is a failure here, unlike MOVEDIR and BADDIR, which merely warn.
  void NodeDirectory(const ModuleConfig& config, const char* key, int node) {
    std::string label = std::string(key) + " of node " + std::to_string(node);
    if (config.Value(key).empty())
      return Fail(label,
                  std::string("missing in UPSIEVE.CFG; the module refuses uploads without ") + key);
    Directory(label, config.Value(key));
  }

  // A program a DOS line names, found the way the runner finds it.
  void Program(const std::string& label, const std::string& name) {
    std::string what = label + " " + name;
    // A second mention with the same label and name is skipped, so the per-node and per-packer
    // lines do not repeat themselves.
    if (!checkedPrograms_.insert(what).second) return;
    bool dosProgram = false;
    std::vector<std::string> words = LookUpProgram(name, settings_.programs, dosProgram);
    if (!words.empty()) return Ok(what + " is " + words[0]);
    // Brings the name to the form used as a key in [programs]: "pkunzip.exe" becomes "PKUNZIP". A
    // name must be longer than the extension to lose it, so ".EXE" alone stays and never turns
    // into an empty key.
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* ext : {".EXE", ".COM", ".BAT"}) {
      if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ext) == 0)
        upper.resize(upper.size() - 4);
    }
    // Reached only when the lookup found nothing. Before a run, a line mapping to plain "unzip" is
    // passed over in silence, while one mapping to "/opt/bin/unzip" goes on to fail, because it
    // names one exact file.
    auto entry = settings_.programs.find(upper);
    // Before a run only a broken line of the settings stops it: a program
    // that is nowhere fails its own stage, as the check has said.
    if (request_.beforeRun && (entry == settings_.programs.end() ||
                               FirstWord(entry->second.command).find('/') == std::string::npos))
      return;
    if (entry == settings_.programs.end())
      return Fail(
          what, "not in [programs] and not on PATH; install it or map " + upper + " in [programs]");
    std::string command = FirstWord(entry->second.command);
    // The lookup has already turned this command down, so a file that does exist is reported as
    // lacking execute permission rather than as missing.
    if (HostExists(command))
      return Fail(what,
                  "[programs] " + upper + " = " + command + " is not executable; chmod +x it");
    Fail(what,
         "[programs] " + upper + " = " + command + " is not found; install it or mend the line");
  }

  void ProgramMap() {
    // This also covers entries that no protocol, packer or scanner mentions. The label differs
    // from theirs, so a program named in both places gets two lines.
    for (const auto& [name, entry] : settings_.programs) Program("[programs]", name);
  }

  void MessageAreas() {
    for (const auto& [area, base] : settings_.messages) {
      std::string what = "message area " + std::to_string(area) + " " + base;
      std::string host = machine_.HostPath(base);
      // The upper-case extension is tried first. When neither file exists, the lower-case name is
      // the one the message shows.
      std::string jhr = HostExists(host + ".JHR") ? host + ".JHR" : host + ".jhr";
      // Without the test for an empty host path, an area on no drive would be looked for as a file
      // named ".jhr" in the working directory.
      if (host.empty() || !HostExists(jhr)) {
        Fail(what, "no message base (" + jhr + "); run setup");
        continue;
      }
      int fd = open(jhr.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) {
        Fail(what, "not writable by this user (" + jhr + ")");
        continue;
      }
      // The zeroed fields mean start of file and offset 0, so the lock covers the first byte.
      // F_SETLK does not wait: a lock held by another process fails at once. Closing the
      // descriptor gives the lock back.
      struct flock lock = {};
      lock.l_type = F_WRLCK;
      lock.l_len = 1;
      bool locked = fcntl(fd, F_SETLK, &lock) == 0;
      close(fd);
      if (locked)
        Ok(what);
      else
        Fail(what, "cannot be locked (a mail reader holds it, or the disk does not lock)");
    }
  }

  // A scratch directory of the check's own under the home directory.
  std::string Scratch() {
    // Made on first use, so a check that tries no sample leaves no directory behind. An empty
    // scratch_ means there is none; Scanners removes it.
    if (scratch_.empty()) {
      std::string home = WithoutTrailingBackslash(machine_.FullPath(settings_.home));
      // At most five digits of the process number are kept so that the name fits the eight
      // characters of a DOS name: process 4123456 gives CHK23456.
      scratch_ = JoinDos(home, "CHK" + std::to_string(getpid() % 100000));
      machine_.MakeDir(scratch_);
    }
    return scratch_;
  }

  // The result is false when the copy fails, and also when the target already exists, since
  // copy_file without options does not overwrite. Each trial therefore needs a directory of its
  // own.
  bool CopyIn(const std::string& shipped, const std::string& dosDir, const std::string& name) {
    machine_.MakeDir(dosDir);
    std::error_code ec;
    std::filesystem::copy_file(request_.shareDir + "/check/" + shipped,
                               machine_.HostPath(dosDir) + "/" + name, ec);
    return !ec;
  }

  // Runs a program line as a node would; `said` gets the first line of its
  // output (or why it did not start), so that a FAIL line can say why.
  int RunLine(const std::string& line, std::string& said) {
    RunOptions options;
    options.timeLimitSeconds = kProgramSeconds;
    // The output goes to a file in memory instead of the host's log. If that cannot be made, the
    // program still runs and `said` stays empty.
    int notes = memfd_create("check-output", MFD_CLOEXEC);
    options.logFd = notes;
    options.outputToLog = true;
    int result = RunProgramLine(line, machine_, settings_.programs, options);
    said = notes >= 0 ? FirstSaid(notes) : "";
    if (notes >= 0) close(notes);
    return result;
  }

  // The first line between the runner's own "run: " and "exit " notes.
  static std::string FirstSaid(int notes) {
    std::string text(64 * 1024, '\0');
    // pread reads from offset 0 whatever position the writing left behind. Output beyond the first
    // 64 KiB is ignored.
    ssize_t got = pread(notes, text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    size_t first = !lines.empty() && lines.front().rfind("run: ", 0) == 0 ? 1 : 0;
    // The closing note is dropped only if it is not also the opening line. For "run: x", "", "bad
    // key", "exit 1" the range is 1 to 3, the blank line is skipped and "bad key" is returned.
    size_t end = lines.size() > first && lines.back().rfind("exit ", 0) == 0 ? lines.size() - 1
                                                                             : lines.size();
    for (size_t i = first; i < end; ++i) {
      size_t start = lines[i].find_first_not_of(' ');
      if (start == std::string::npos) continue;
      constexpr size_t kLongest = 200;
      // A longer line is cut and marked: 248 characters after the indent become the first 200 and
      // " ...".
      std::string line = lines[i].substr(start, kLongest);
      return line.size() < lines[i].size() - start ? line + " ..." : line;
    }
    return "";
  }

  // Tries each packer's unpack program on a small archive, because a program that is found may
  // still reject its parameters. It relies on config_ from ModuleSettings.
  void Unpackers() {
    int index = 0;
    for (const auto& packer : config_.packers) {
      std::string ext = packer[0];
      std::string what = "packer " + ext + " unpacks a sample with " + packer[2];
      std::string sample = "CHECK" + ext;
      // A packer type without a sample is no fault of the node, so it warns and the next packer is
      // tried.
      if (!HostExists(request_.shareDir + "/check/" + sample)) {
        Warn("packer " + ext, "no sample archive of this type to try it on");
        continue;
      }
      // P0, P1 and so on: a directory for each packer, so that a CHECK.TXT unpacked by one cannot
      // pass for the work of another.
      std::string dir = JoinDos(Scratch(), "P" + std::to_string(index++));
      std::string out = JoinDos(dir, "OUT");
      machine_.MakeDir(dir);
      machine_.MakeDir(out);
      if (!CopyIn(sample, dir, sample)) {
        Fail(what, "cannot copy the sample into " + dir);
        continue;
      }
      std::string said;
      int result = RunLine(
          "*Q*Z*X " + packer[2] + " " + packer[4] + " " + JoinDos(dir, sample) + " " + out + "\\",
          said);
      // Exit code 0 alone does not pass: CHECK.TXT must also have arrived in OUT, which catches a
      // program that ignores its target directory.
      if (result != 0)
        Fail(what, "exit " + std::to_string(result) +
                       (said.empty() ? "; see the program's output in " +
                                           HostLogPath(settings_, machine_) + " when run by a node"
                                     : "; it said: " + said));
      else if (dos::KindOf(machine_, JoinDos(out, "CHECK.TXT")) != dos::EntryKind::kFile)
        Fail(what, "exit 0 but CHECK.TXT is not in the target directory");
      else
        Ok(what);
    }
  }

  // A scanner that is clamdscan scans nothing without its clamd: is it there?
  void Clamd(const std::string& label, const std::string& scanner, const std::string& para) {
    bool dosProgram = false;
    std::vector<std::string> words = LookUpProgram(scanner, settings_.programs, dosProgram);
    // Other scanners need no daemon and are passed over. A scanner that is not found is passed
    // over too, since ConfigPrograms has reported it already.
    if (words.empty() || std::filesystem::path(words[0]).filename() != "clamdscan") return;
    std::istringstream more(para);
    // The parameters from UPSIEVE.CFG are added to the words of the mapped command, so the
    // configuration is worked out from the whole command line.
    for (std::string word; more >> word;) words.push_back(word);
    std::string config = ClamdConfigOf(words);
    ClamdAnswer answer = AskClamd(config, kClamdSeconds);
    if (answer.answers)
      return Ok(label + ": clamd answers on " + answer.socket + " (" + config + ")");
    // Without a socket there is no address to name, so the reason stands alone.
    if (answer.socket.empty()) return Fail(label, "clamd: " + answer.why);
    Fail(label, "clamd does not answer on " + answer.socket + " (" + answer.why +
                    "); start it: systemctl start upsieve-clamd, or clamd --config-file=" + config);
  }

  // Tries the scanner both ways: it must pass a clean file and catch a signed one. With the clean
  // file alone, a scanner without signatures would look fine; with the signed one alone, so would
  // a scanner that rejects everything.
  void Scanner(const char* key, const char* paraKey) {
    std::string scanner = config_.Value(key);
    if (scanner.empty()) return;
    std::string para = config_.Value(paraKey);
    Clamd(std::string(key) + " " + scanner, scanner, para);
    struct Sample {
      const char* file;
      int expected;
      const char* meaning;
    };
    for (Sample s : {Sample{"CLEAN.TXT", 0, "a clean file"},
                     Sample{"SIGNED.TXT", 1, "the test signature's sample"}}) {
      // SCANNER1 on the clean file in C1, on the sample in S1.
      std::string dir = JoinDos(Scratch(), std::string(s.expected ? "S" : "C") + key[7]);
      std::string what = std::string(key) + " " + scanner + " on " + s.meaning;
      if (!CopyIn(s.file, dir, s.file)) {
        Fail(what, "cannot copy the sample into " + dir);
        continue;
      }
      std::string said;
      int result = RunLine("*Q*Z*X " + scanner + " " + dir + "\\*.*  " + para, said);
      // The exit code must match exactly: on the signed sample 1 passes, while 2 fails just as 0
      // does.
      if (result == s.expected)
        Ok(what + ": exit " + std::to_string(result));
      else
        Fail(what, "exit " + std::to_string(result) + ", not " + std::to_string(s.expected) +
                       (s.expected ? "; do its signatures (" + para + ") hold the test signature?"
                                   : "; a scanner that reports clean files rejects every upload") +
                       (said.empty() ? "" : "; it said: " + said));
    }
  }

  void Scanners() {
    Scanner("SCANNER1", "SCAN1PARA");
    Scanner("SCANNER2", "SCAN2PARA");
    // Unpackers shares this directory, so it is removed here, after the last step that uses it. An
    // error in removing it is ignored and does not change the verdict.
    if (!scratch_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(machine_.HostPath(scratch_), ec);
      scratch_.clear();
    }
  }

  void UserBase() {
    std::string path = UserBasePath(settings_, machine_);
    std::string what = "user base " + path;
    if (!HostExists(path)) {
      // A path without a directory part has an empty parent, and the working directory is tested
      // in its place.
      std::string dir = std::filesystem::path(path).parent_path().string();
      if (!Writable(dir.empty() ? "." : dir, true))
        return Fail(what, "missing, and " + dir + " is not writable by this user");
      if (!request_.beforeRun) Warn(what, "missing: the first run makes it (setup makes it now)");
      return;
    }
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE the check cannot make the base by accident. SQLite may fall back
    // to read-only for a protected file, so a successful open does not yet prove that writing
    // works.
    bool sound = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (sound) {
      sqlite3_busy_timeout(db, 5000);
      // BEGIN IMMEDIATE takes the write lock without changing a row, waiting up to five seconds
      // for another process to release it. The message is copied before ROLLBACK, as the next call
      // on the handle would replace it.
      sound = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
      std::string why = sound ? "" : sqlite3_errmsg(db);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      if (!sound)
        return Fail(what, "cannot be locked for writing (" + why +
                              "); it and its directory must be writable by this user");
      return Ok(what);
    }
    // SQLite usually hands out a handle even when opening fails, and it must still be closed;
    // closing a null one does nothing.
    sqlite3_close(db);
    Fail(what, "cannot be opened for writing");
  }

  // Both are references, so the request and the stream must outlive the Checker.
  const CheckRequest& request_;
  std::ostream& out_;
  ::Settings settings_;
  dos::Machine machine_;
  ModuleConfig config_;
  std::string error_;
  std::string firstProblem_;
  std::string scratch_;
  std::set<std::string> checkedDirs_, checkedPrograms_;
  // These initialisers read request_, which works because it is declared above them and is
  // therefore set first.
  int firstNode_ = request_.firstNode, lastNode_ = request_.lastNode;
};

}  // namespace

// The result is 0 for a sound node and 1 otherwise, with the verdict as the last line of the
// output.
int RunCheck(const CheckRequest& request, std::ostream& out) {
  Checker checker(request, out);
  checker.Run();
  out << (checker.sound() ? "the node is sound\n" : "the node is not sound: mend the FAIL lines\n");
  return checker.sound() ? 0 : 1;
}

// Runs the shorter check on a copy of the request and discards its lines. The string is empty when
// nothing stands in the way of a run.
std::string FirstRunProblem(const CheckRequest& request) {
  std::ostringstream quiet;
  CheckRequest beforeRun = request;
  beforeRun.beforeRun = true;
  Checker checker(beforeRun, quiet);
  checker.Run();
  return checker.firstProblem();
}
