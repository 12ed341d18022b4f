// Test setting for the check pipeline: the scenario host on drive C: (and D:
// when a test moves a directory there), a configuration filled in directly,
// and a fake tool set whose programs act on the files the way archivers and
// scanners would, with scripted exit codes.
#pragma once

#include <gtest/gtest.h>
#include <utime.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "check/check_result.h"
#include "check/current_check.h"
#include "check/descriptions.h"
#include "core/check_config.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "host/scripted/scenario.h"

namespace checktest {

// The words of a program line, split at blanks.
inline std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

struct FakeTools {
  std::map<std::string, std::string> archive;       // what the unpacker puts into TESTDIR
  std::map<std::string, std::string> links;         // symbolic links it puts there: name → target
  std::map<std::string, std::array<int, 3>> dates;  // year, month, day of archive files
  int unpackExit = 0;
  int packExit = 0;
  bool packMakesArchive = true;
  int scan1Exit = 0;
  int scan2Exit = 0;
  // The content of every archive packed, by DOS path, listing the packed names.
  std::map<std::string, std::string> packed;
};

class PipelineTest : public ::testing::Test {
 protected:
  PipelineTest() {
    ResetModuleState();
    descWorkFilePath.clear();
    homeDir = "\\UPSIEVE";
    runState.node = "1";
    runState.hostDir = "C:\\PB";
    runState.descFilePath = "C:\\PB\\SIV_DESC.1";
    CheckConfig& c = checkConfig;
    c.ulDir = "C:\\UPLOAD.1\\";
    c.testDir = "C:\\UPTEST.1\\";
    c.moveDir = "C:\\FILES\\NEW\\";
    c.badDir = "C:\\FILES\\BAD\\";
    c.maxAge = (95 - 80) * 512 + 1 * 32 + 1;
    c.maxAgeText = "01.01.95";
    c.scanner1 = "SCAN1.EXE";
    c.scan1Para = "/NOMEM";
    c.descFile = {"FILE_ID.DIZ"};
    c.killFile = {"ADVERT.TXT"};
    c.unchecked = {".TXT"};
    c.banner = "C:\\UPSIEVE\\BANNER.TXT";
    packerTable = {
        {".ZIP", "PKZIP.EXE", "PKUNZIP.EXE", "-ex *a c:\\uptest.1\\????????.???", "-O", "-Z"},
        {".ARJ", "ARJ.EXE", "UNARJ.EXE", "a -e *a c:\\uptest.1\\????????.???", "X", "-Z"},
    };
    for (const char* dir : {"C:\\UPLOAD.1", "C:\\UPTEST.1", "C:\\FILES\\NEW", "C:\\FILES\\BAD"}) {
      s.MakeDirs(dir);
    }
    s.WriteFile("C:\\PB\\FILESIDX.PB", "");
    s.WriteFile("C:\\UPSIEVE\\BANNER.TXT", "Our BBS\n");
    s.host.onRun = [this](const std::string& line) { return Run(line); };
  }

  // Another drive D: for tests that move a directory off drive C:.
  void MapDriveD() {
    s.drives.Map(s.host.machine(), 'D');
    std::filesystem::create_directories(HostPath("D:\\BAD"));
    std::filesystem::create_directories(HostPath("D:\\NEW"));
  }

  std::string HostPath(const std::string& dosPath) const {
    return s.host.machine().HostPath(dosPath);
  }
  void WriteDos(const std::string& dosPath, const std::string& content) const {
    std::ofstream(HostPath(dosPath), std::ios::binary) << content;
  }
  std::string ReadDos(const std::string& dosPath) const {
    std::ifstream in(HostPath(dosPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool ExistsDos(const std::string& dosPath) const {
    std::error_code error;
    return std::filesystem::symlink_status(HostPath(dosPath), error).type() !=
           std::filesystem::file_type::not_found;
  }

  // Sets a file's modification time to noon of a local date.
  void SetDate(const std::string& dosPath, int year, int month, int day) const {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    utimbuf times{};
    times.actime = times.modtime = std::mktime(&tm);
    utime(HostPath(dosPath).c_str(), &times);
  }

  // A received file of `size` bytes in the receive directory.
  void Receive(const std::string& name, size_t size = 2048) const {
    s.WriteFile("C:\\UPLOAD.1\\" + name, std::string(size, 'x'));
  }

  // A record of FILESIDX.PB.
  void AddIndexRecord(const std::string& name, int16_t area) const {
    std::string record(15, '\0');
    record.replace(0, name.size(), name);
    record[13] = static_cast<char>(area & 0xFF);
    record[14] = static_cast<char>(area >> 8);
    std::ofstream(HostPath("C:\\PB\\FILESIDX.PB"), std::ios::binary | std::ios::app) << record;
  }

  // A record of the node's SIV_DESC file.
  void AddPreDescription(const std::string& name, const std::vector<std::string>& lines) const {
    std::string record(177, '\0');
    record.replace(0, name.size(), name);
    for (size_t i = 0; i < lines.size(); ++i)
      record.replace(13 + 41 * i, lines[i].size(), lines[i]);
    std::ofstream(HostPath("C:\\PB\\SIV_DESC.1"), std::ios::binary | std::ios::app) << record;
  }

  // The fake programs.
  int Run(const std::string& line) {
    screenAtRun.push_back(s.host.screen);
    std::vector<std::string> words = Words(line);
    if (words.size() < 2) return 1;
    const std::string& program = words[1];
    if (program == "PKUNZIP.EXE" || program == "UNARJ.EXE") return Unpack();
    if (program == "PKZIP.EXE" || program == "ARJ.EXE") {
      if (line.find(" -z") != std::string::npos) return 0;  // the banner
      return Pack(words);
    }
    if (program == "SCAN1.EXE") return tools.scan1Exit;
    if (program == "SCAN2.EXE") return tools.scan2Exit;
    if (program == "PURG_SIV.EXE") {
      std::filesystem::remove_all(HostPath(words[2]));
      return 255;
    }
    return 1;
  }

  int Unpack() {
    for (const auto& [name, content] : tools.archive) WriteDos(checkConfig.testDir + name, content);
    for (const auto& [name, date] : tools.dates) {
      SetDate(checkConfig.testDir + name, date[0], date[1], date[2]);
    }
    for (const auto& [name, target] : tools.links) {
      std::filesystem::create_symlink(target, HostPath(checkConfig.testDir) + "/" + name);
    }
    return tools.unpackExit;
  }

  // "a -e ARCHIVE FILES" or "-ex ARCHIVE FILES": the archive is the word
  // before the last; the packer adds its extension when it has none.
  int Pack(const std::vector<std::string>& words) {
    if (tools.packExit != 0 || !tools.packMakesArchive) return tools.packExit;
    std::string archive = words[words.size() - 2];
    std::string name = archive.substr(archive.rfind('\\') + 1);
    if (name.find('.') == std::string::npos) archive += words[1] == "PKZIP.EXE" ? ".ZIP" : ".ARJ";
    std::string listing;
    for (const auto& entry : std::filesystem::directory_iterator(HostPath(checkConfig.testDir))) {
      listing += entry.path().filename().string() + "\n";
    }
    tools.packed[archive] = listing;
    WriteDos(archive, listing);
    return 0;
  }

  std::vector<std::string> RunLines() const {
    std::vector<std::string> lines;
    for (const scripted::ProgramRun& run : s.host.runs) lines.push_back(run.line);
    return lines;
  }

  // A stage bar: all 31 cells of `row` from column 4 in `attr`, on the screen
  // as it is or as it was.
  bool BarIs(int row, uint8_t attr) const { return BarIs(s.host.screen, row, attr); }
  static bool BarIs(const scripted::Screen& screen, int row, uint8_t attr) {
    for (int column = 4; column <= 34; ++column) {
      const scripted::Cell& cell = screen.At(column, row);
      if (cell.ch != 0xFE || cell.attr != attr) return false;
    }
    return true;
  }

  // Row 22 from column 4, trailing blanks cut.
  std::string ResultText() const {
    std::string row = s.host.screen.RowText(22);
    row = row.size() > 3 ? row.substr(3, 74) : "";
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
  }

  mutable scripted::Scenario s;
  FakeTools tools;
  std::vector<scripted::Screen> screenAtRun;  // the screen as each program started
};

}  // namespace checktest
