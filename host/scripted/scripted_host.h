// A host for tests: plays scripted keys, lines and answers, records the output
// as bytes and as an 80x25 screen model with attributes, records every program
// line it is asked to run (and returns a scripted exit code, or really runs it),
// stores posted messages and never sleeps.
//
// When the script runs dry (no key left for a wait, no line, no answer, or a
// long run of empty key polls) the scripted caller hangs up, so a test never
// hangs in a menu that waits for a key.
//
// scenario.h sets up a whole module run around it (drive C:, home directory,
// configuration, debug log).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "host/host.h"

namespace scripted {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

// The caller's screen: 80 columns by 25 rows of code page 437 cells.
class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  Screen();
  void Clear();
  void SetAttribute(uint8_t attr) { attr_ = attr; }
  uint8_t Attribute() const { return attr_; }
  void GotoXY(int column, int row);  // from 1
  // Writes bytes: '\n' goes to column 1 of the next row, '\r' to column 1,
  // 0x0C clears and homes, other bytes are cells in the current attribute. A
  // character behind column 80 wraps to the next row; past row 25 the screen
  // scrolls.
  void Write(const std::string& bytes);
  const Cell& At(int column, int row) const;  // from 1
  // The characters of a row, columns 1 to 80, as code page 437 bytes.
  std::string RowText(int row) const;
  // Every row with its trailing blanks cut, joined by line feeds.
  std::string Text() const;
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }

 private:
  std::vector<Cell> cells_;
  int column_ = 1;
  int row_ = 1;
  uint8_t attr_ = 0x07;
};

// One filed upload as the host counted it in its stored record.
struct CountedUpload {
  std::string key;
  int32_t uploads = 0;
  int32_t kilobytes = 0;
  std::string caller;  // in whose record
};

struct ProgramRun {
  std::string line;        // the command line as the module passed it
  std::string currentDir;  // the DOS current directory at the time ("C:\UPLOAD.1")
};

struct PostedMessage {
  std::string from, to, subject;
  int16_t area = 0;
  bool isPrivate = false;
  std::string body;
};

// Sets the module's environment variables for its lifetime: PBPORT, PBNODE,
// PROBOARD, DSZLOG and "CEXYZ.LOG" are unset unless `variables` names them.
// The previous values come back at the end.
class EnvironmentScope {
 public:
  explicit EnvironmentScope(const std::vector<std::pair<std::string, std::string>>& variables);
  ~EnvironmentScope();
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

 private:
  struct Saved {
    std::string name;
    bool wasSet = false;
    std::string value;
  };
  std::vector<Saved> saved_;
};

// Keys are bytes: "\r" is Enter. HostGetKey gives 0 while no key waits;
// kMaxEmptyPolls polls in a row with no key count as the caller hanging up.
// HostWaitKey, HostInputLine and HostAskYesNo hang up when their queue is
// empty. HostInputLine cuts the line to the maximum length, upper-cases it in
// file-name mode, echoes it on the screen (not into `output`) and records it
// in `inputs`. Output bytes 1 to 7 switch the screen to textColors[n]; the
// bytes stay in `output`. Function 9 sets callEnded and returns.
class ScriptedHost {
 public:
  static constexpr int kMaxEmptyPolls = 100000;

  ScriptedHost();
  ~ScriptedHost();

  // Script.
  void AddKeys(const std::string& keys);  // for HostGetKey and HostWaitKey
  void AddLine(const std::string& line);  // for HostInputLine
  void AddAnswer(bool yes);               // for HostAskYesNo
  void AddDefaultAnswer();                // Enter at HostAskYesNo
  // Drops what is left of the script (keys, lines and answers).
  void ClearScript();
  // Called for every HostMenuFunction 7 with the line; its result becomes
  // HostRunResult. By default every program "succeeds" with 0. RealPrograms
  // (real_programs.h) runs the lines for real.
  std::function<int(const std::string& line)> onRun;
  // Called for every key poll before the key queue is read (to inject keys at
  // a moment, such as after the third countdown pause).
  std::function<void()> onPoll;
  // Caller's colour 1 to 7 as PC attributes.
  uint8_t textColors[8] = {0x07, 0x0E, 0x0B, 0x0D, 0x0C, 0x0A, 0x0E, 0x07};

  // Host data handed to the module.
  UserRecord user;
  SystemConfig system;
  BaudRate baudRate = 0;
  dos::Machine& machine() { return machine_; }
  // Environment variables set for the module while it runs (PBNODE, ...);
  // the others it reads are unset.
  std::vector<std::pair<std::string, std::string>> environment;

  // Runs the module's entry with these start arguments (the entry sees
  // argv[0] "UPSIEVE" followed by them), inside an EnvironmentScope of
  // `environment`; returns the entry's result (kEntryExitService or
  // kEntryCallerGone). The second form runs another entry, such as the one of
  // a loaded shared object.
  int RunModule(const std::vector<std::string>& arguments);
  int RunModule(const std::vector<std::string>& arguments, UpsieveEntryFunction entry);
  // Makes this host the module's host and its machine the current one, for
  // tests that call module code directly.
  void Bind();
  // The DOS current directory of the current drive ("C:\UPLOAD.1").
  std::string CurrentDosDir() const;
  HostServices& services() { return services_; }

  // The stored user record's counts: every filing counted, once per key. With
  // `countFile` set (a host path) they are also kept there, flushed to the
  // disk, so a test can read them after a killed run.
  std::vector<CountedUpload> counted;
  std::string countFile;
  // The counts of `countFile`, as a killed run left them.
  std::vector<CountedUpload> CountsOnDisk() const;

  // Records.
  std::string output;  // every byte printed, colour changes not included
  Screen screen;
  std::vector<ProgramRun> runs;
  std::vector<PostedMessage> messages;
  std::vector<uint32_t> pauses;
  std::vector<std::string> screensShown;
  std::vector<std::string> logNotes;       // every line for the host's log
  std::vector<std::pair<int, int>> gotos;  // HostGotoXY calls
  int preTransferCalls = 0;
  int postTransferCalls = 0;
  bool callEnded = false;  // HostMenuFunction 9
  bool callerGone = false;
  int lastResult = 0;
  std::string msgText;              // the message body being built
  std::vector<std::string> inputs;  // every line HostInputLine returned

  // Internals used by the service functions.
  std::deque<int> keys_;
  std::deque<std::string> lines_;
  std::deque<int> answers_;  // 1 yes, 0 no, -1 default
  int emptyPolls_ = 0;

 private:
  HostServices services_;
  dos::Machine machine_;
};

// A temporary directory tree mapped as drive C: (and others on request) of a
// host's machine; removed when the test ends.
class TempDrives {
 public:
  TempDrives();
  ~TempDrives();
  // Creates the host directory of `letter` and maps it; the first becomes current.
  std::string Map(dos::Machine& machine, char letter);
  std::string Root() const { return root_; }
  // Host path of a DOS-style relative path under drive `letter` ("UPLOAD/A.ZIP").
  std::string HostPath(char letter, const std::string& relative) const;
  // Writes a host file (directories made as needed).
  void WriteFile(char letter, const std::string& relative, const std::string& content) const;
  std::string ReadFile(char letter, const std::string& relative) const;
  bool Exists(char letter, const std::string& relative) const;

 private:
  std::string root_;
};

}  // namespace scripted
