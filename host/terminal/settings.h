// bbshost's settings: one TOML file with the drive map, the host's
// directories, the message areas, the program map, terminal options and
// limits for outside programs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/terminal/program_runner.h"

// [login]: callers who log in on a bare port.
struct LoginSettings {
  bool newUsers = false;  // an unknown name may sign up
  int newUserLevel = 10;  // what a new caller gets
  int newUserMinutes = 60;
  int seconds = 120;  // a caller who is not logged in by then is let go
};
// 4 GiB of memory; 1 GiB and 10,000 entries unpacked, 64 levels deep; no
// file larger than the unpack may be.
ProgramLimits DefaultProgramLimits();

struct Settings {
  std::vector<std::pair<char, std::string>> drives;  // letter, host directory
  std::string home;                                  // DOS directory the module starts in
  std::string system;                                // DOS directory of the host's system files
  std::string sysop = "Sysop";
  std::string text;   // DOS directory of host screens; default system\TEXT
  std::string users;  // host path of the user base; default in the system directory
  std::string log;    // host path of the host's log; default BBSHOST.LOG there
  double pauseFactor = 1.0;
  std::map<int, std::string> messages;  // area number, JAM base as a DOS path
  ProgramMap programs;
  bool utf8 = false;
  bool charsetNamed = false;  // [terminal] charset was given
  // The language of the host's own words (the yes/no answer): "en" or "de";
  // empty in the file means the module's edition.
  std::string language;
  // The caller's colours 1 to 7 as PC attributes (index 0 unused).
  uint8_t textColors[8] = {0x07, 0x0E, 0x0B, 0x0D, 0x0C, 0x0A, 0x0E, 0x07};
  LoginSettings login;
  int idleSeconds = 300;  // a caller silent this long at a prompt is dropped; 0 never
  // A transfer with no data either way for this long is ended; 0 never.
  int transferIdleSeconds = 120;
  // Whether the connection speaks telnet: on a socket ("auto"), always
  // but on a tty ("on"), or never ("off").
  enum class Telnet { kAuto, kOn, kOff } telnet = Telnet::kAuto;
  int firstNode = 1, lastNode = 1;  // the nodes --node auto chooses from
  int programSeconds = 300;         // time limit per outside program, 0 for none
  // What an outside program other than the transfer may use: memory, file
  // size, and how far an unpack may grow the directories it was given.
  ProgramLimits limits = DefaultProgramLimits();
};

// Reads the settings; false with a one-line reason in `error`.
bool LoadSettings(const std::string& path, Settings& settings, std::string& error);

// The keys of the settings file that bbshost does not know (a misspelt key
// would be ignored), each as "LINE: [section] key".
std::vector<std::string> UnknownSettingsKeys(const std::string& path);
