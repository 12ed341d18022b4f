// A ready module setting for scenario tests: drive C: in a temporary tree, the
// module's home C:\UPSIEVE (current), the host's system directory C:\PB\, a
// caller, node 1, and helpers for UPSIEVE.CFG and the debug log.
//
//   scripted::Scenario s;
//   s.WriteConfig("VERSION 2.10\nULDIR C:\\UP\\\n");
//   s.host.AddKeys("Z");
//   s.Run();
//   EXPECT_THAT(s.LogTexts(), Contains("UPSIEVE 2.10 started by John Doe on node 1"));
#pragma once

#include <string>
#include <vector>

#include "host/scripted/scripted_host.h"

namespace scripted {

class Scenario {
 public:
  // Environment: PBNODE=1, PROBOARD=C:\PB; caller "John Doe", alias "JD",
  // sysop "Sysop", remote at 33600 baud. The host is bound (Bind) at once.
  Scenario();

  TempDrives drives;  // declared first: removed after the host has gone
  ScriptedHost host;

  // Writes C:\UPSIEVE\UPSIEVE.CFG with LF line ends (the DOS layer reads them
  // as it reads CR LF).
  void WriteConfig(const std::string& text) const;
  // Writes or reads a file by its DOS path on drive C: ("C:\UP\A.ZIP" or "UP\A.ZIP").
  void WriteFile(const std::string& dosPath, const std::string& content) const;
  std::string ReadFile(const std::string& dosPath) const;
  bool Exists(const std::string& dosPath) const;
  // Makes a directory (and its parents) on drive C:.
  void MakeDirs(const std::string& dosPath) const;
  // Sets or unsets (nullptr) one environment variable of the next run.
  void SetEnv(const std::string& name, const char* value);

  // SIV_29.LOG in the home directory, as it lies on disk (CR LF line ends).
  std::string Log() const;
  // Its lines without line ends, and the texts of its lines without the stamp.
  std::vector<std::string> LogLines() const;
  std::vector<std::string> LogTexts() const;

  // Runs the module with these start arguments; its result.
  int Run(const std::vector<std::string>& arguments = {});

 private:
  std::string Relative(const std::string& dosPath) const;
};

// The text of a debug log line behind its stamp ("05-Nov-94 21:07:33 ").
std::string LogText(const std::string& line);

}  // namespace scripted
