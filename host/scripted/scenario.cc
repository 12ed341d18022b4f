// The ready module setting for scenario tests.
#include "host/scripted/scenario.h"

#include <cstring>
#include <filesystem>

namespace scripted {

// The order matters: drive C is mapped before directories are made on it, and C:\UPSIEVE exists
// before it becomes the current directory.
Scenario::Scenario() {
  drives.Map(host.machine(), 'C');
  MakeDirs("C:\\UPSIEVE");
  MakeDirs("C:\\PB");
  host.machine().ChangeDir("C:\\UPSIEVE");
  std::strcpy(host.user.name, "John Doe");
  std::strcpy(host.user.alias, "JD");
  std::strcpy(host.system.sysopName, "Sysop");
  // The closing backslash is needed: PreDescPath puts "SIV_DESC." straight behind this text.
  std::strcpy(host.system.directory, "C:\\PB\\");
  host.baudRate = 33600;
  host.environment = {{"PBNODE", "1"}, {"PROBOARD", "C:\\PB"}};
  host.Bind();
}

// Cuts only the drive prefix and keeps the leading backslash: C:\PB\X becomes \PB\X. The letter
// itself is dropped, and the callers here always pass drive C, so test paths belong on C.
std::string Scenario::Relative(const std::string& dosPath) const {
  std::string path = dosPath;
  if (path.size() >= 2 && path[1] == ':') path = path.substr(2);
  return path;
}

void Scenario::WriteConfig(const std::string& text) const {
  WriteFile("C:\\UPSIEVE\\UPSIEVE.CFG", text);
}

void Scenario::WriteFile(const std::string& dosPath, const std::string& content) const {
  drives.WriteFile('C', Relative(dosPath), content);
}

std::string Scenario::ReadFile(const std::string& dosPath) const {
  return drives.ReadFile('C', Relative(dosPath));
}

bool Scenario::Exists(const std::string& dosPath) const {
  return drives.Exists('C', Relative(dosPath));
}

void Scenario::MakeDirs(const std::string& dosPath) const {
  // Creates missing parent directories too and accepts a directory that already exists.
  std::filesystem::create_directories(drives.HostPath('C', Relative(dosPath)));
}

// Sets a variable by removing its entry and appending a new one, so a changed variable moves to
// the end of the list. A null value only removes it, while an empty string leaves it set but
// empty.
void Scenario::SetEnv(const std::string& name, const char* value) {
  auto& environment = host.environment;
  for (auto it = environment.begin(); it != environment.end(); ++it) {
    if (it->first == name) {
      environment.erase(it);
      // The erase makes the iterator invalid, so the loop must end here.
      break;
    }
  }
  if (value) environment.emplace_back(name, value);
}

std::string Scenario::Log() const { return ReadFile("C:\\UPSIEVE\\SIV_29.LOG"); }

std::vector<std::string> Scenario::LogLines() const {
  std::vector<std::string> lines;
  std::string log = Log();
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    // A last line without a line end still counts. A line end at the very end adds no empty line,
    // because `start` then equals the size and the loop stops.
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    // Drops the CR of a CR LF line end, so tests compare the bare text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> Scenario::LogTexts() const {
  std::vector<std::string> texts;
  for (const std::string& line : LogLines()) texts.push_back(LogText(line));
  return texts;
}

// Cuts the stamp by its blanks, not by a fixed width: "07-Mar-94 21:05:33 text" gives "text", and
// later blanks stay. A line with fewer than two blanks comes back whole.
std::string LogText(const std::string& line) {
  // The stamp is a date and a time, each followed by one blank.
  size_t first = line.find(' ');
  if (first == std::string::npos) return line;
  size_t second = line.find(' ', first + 1);
  if (second == std::string::npos) return line;
  return line.substr(second + 1);
}

int Scenario::Run(const std::vector<std::string>& arguments) { return host.RunModule(arguments); }

}  // namespace scripted
