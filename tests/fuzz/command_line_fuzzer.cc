// Program lines as any bytes: the splitter agrees with a plain split at
// blanks for lines without quotes or redirections, and a prepared program
// never names a host path outside the drive the DOS paths lie on.
#include <string>
#include <vector>

#include "host/terminal/dos_command_line.h"
#include "host/terminal/program_runner.h"
#include "tests/fuzz/fuzz_setting.h"

namespace {

std::vector<std::string> BlankSplit(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

bool Within(const std::string& hostPath, const std::string& root) {
  return hostPath == root || hostPath.rfind(root + "/", 0) == 0;
}

// A translated word: a host path on the drive, or a switch of one or two
// letters with one glued to it ("-z/srv/bbs/c/BANNER.TXT").
bool TranslatedWithin(const std::string& arg, const std::string& root) {
  if (Within(arg, root)) return true;
  if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) return false;
  return (arg.size() > 2 && Within(arg.substr(2), root)) ||
         (arg.size() > 3 && Within(arg.substr(3), root));
}

// Drive C: with a few entries for wildcards to match, C:\UP current.
scripted::Scenario& Drive() {
  static bool made = false;
  scripted::Scenario& s = fuzz::Setting();
  if (!made) {
    s.WriteFile("C:\\UP\\A.ZIP", "a");
    s.WriteFile("C:\\UP\\B.ARJ", "b");
    s.WriteFile("C:\\UP\\Long name.txt", "c");
    s.MakeDirs("C:\\UP\\SUB");
    made = true;
  }
  s.host.machine().ChangeDir("C:\\UP");
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line = fuzz::Bytes(data, size);
  DosCommandLine split = SplitDosCommandLine(line);
  if (line.find_first_of("\"<>") == std::string::npos) {
    fuzz::Check(split.error.empty(), "a plain line splits without error");
    fuzz::Check(split.words == BlankSplit(line), "a plain line splits at its blanks");
    fuzz::Check(split.input.empty() && split.output.empty(), "no redirection in a plain line");
  }
  if (!split.error.empty()) return 0;

  scripted::Scenario& s = Drive();
  const std::string root = s.drives.HostPath('C', "");
  std::string canonicalRoot = root;
  while (canonicalRoot.size() > 1 && canonicalRoot.back() == '/') canonicalRoot.pop_back();
  static const ProgramMap programs = {{"PKZIP", {"true", false}}, {"PURG_SIV", {"true", true}}};
  PreparedProgram prepared = PrepareProgramLine(line, s.host.machine(), programs);
  if (!prepared.error.empty()) return 0;
  fuzz::Check(!prepared.argv.empty(), "a prepared program has a program");
  std::vector<std::string> words = SplitDosCommandLine(DropHostFlags(line)).words;
  for (size_t i = 1; i < prepared.argv.size(); ++i) {
    const std::string& arg = prepared.argv[i];
    bool asWritten = false;
    for (const std::string& word : words) asWritten |= word == arg;
    if (!asWritten) {
      fuzz::Check(TranslatedWithin(arg, canonicalRoot), "a translated path stays on its drive");
    }
  }
  for (const std::string* path : {&prepared.input, &prepared.output}) {
    if (!path->empty())
      fuzz::Check(Within(*path, canonicalRoot), "a redirection stays on its drive");
  }
  fuzz::Check(Within(prepared.workDir, canonicalRoot), "the working directory is on the drive");
  return 0;
}
