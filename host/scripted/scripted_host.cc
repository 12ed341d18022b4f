// The scripted host: fills a HostServices table whose functions play the
// script and record what the module does, and runs the module's entry in it.
#include "host/scripted/scripted_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace scripted {

namespace {

// The context must be the ScriptedHost pointer that the constructor put into the table; the cast
// from void* can't check it.
ScriptedHost& Self(void* context) { return *static_cast<ScriptedHost*>(context); }

// Bytes 1 to 7 switch to the caller's text colours; the rest goes to the screen.
void Print(void* context, const char* text) {
  ScriptedHost& host = Self(context);
  // The record keeps the text as it came, colour bytes included, before it is split up for the
  // screen.
  host.output += text;
  std::string run;
  for (const char* p = text; *p; ++p) {
    unsigned char byte = static_cast<unsigned char>(*p);
    if (byte >= 1 && byte <= 7) {
      // Written before the colour changes, because Screen::Write gives each cell the attribute
      // that is current at that moment. In "A\x03B" the A keeps the old colour and the B gets
      // textColors[3].
      host.screen.Write(run);
      run.clear();
      host.screen.SetAttribute(host.textColors[byte]);
    } else {
      run += static_cast<char>(byte);
    }
  }
  host.screen.Write(run);
}

void SetColor(void* context, uint8_t attribute) { Self(context).screen.SetAttribute(attribute); }

void SetTextColor(void* context, int color) {
  ScriptedHost& host = Self(context);
  // Other numbers leave the colour as it is, which also keeps the index inside textColors.
  if (color >= 1 && color <= 7) host.screen.SetAttribute(host.textColors[color]);
}

void GotoXY(void* context, int column, int row) {
  ScriptedHost& host = Self(context);
  host.gotos.emplace_back(column, row);
  host.screen.GotoXY(column, row);
}

int GetKey(void* context) {
  ScriptedHost& host = Self(context);
  // Called before the queue is looked at, so a key that onPoll adds is returned by this same poll.
  if (host.onPoll) host.onPoll();
  if (!host.keys_.empty()) {
    host.emptyPolls_ = 0;
    int key = host.keys_.front();
    host.keys_.pop_front();
    return key;
  }
  // Only polls in a row count, since a key sets the counter back to 0. The poll that reaches the
  // limit still returns 0 but marks the caller as gone.
  if (++host.emptyPolls_ >= ScriptedHost::kMaxEmptyPolls) host.callerGone = true;
  return 0;
}

int WaitKey(void* context) {
  ScriptedHost& host = Self(context);
  if (host.onPoll) host.onPoll();
  // onPoll has had its chance to add a key; with none there a real wait would never end, so the
  // caller hangs up at once.
  if (host.keys_.empty()) {
    host.callerGone = true;
    return 0;
  }
  host.emptyPolls_ = 0;
  int key = host.keys_.front();
  host.keys_.pop_front();
  return key;
}

int AskYesNo(void* context, int defaultYes) {
  ScriptedHost& host = Self(context);
  if (host.answers_.empty()) {
    host.callerGone = true;
    return defaultYes;
  }
  int answer = host.answers_.front();
  host.answers_.pop_front();
  // A queued -1 stands for Enter and yields whatever default the module passed with this question.
  return answer < 0 ? defaultYes : answer;
}

void InputLine(void* context, char* buffer, int maxLength, int mode) {
  ScriptedHost& host = Self(context);
  // Ended first, so that the buffer holds an empty string even when no line is left.
  buffer[0] = '\0';
  if (host.lines_.empty()) {
    host.callerGone = true;
    return;
  }
  std::string line = host.lines_.front();
  host.lines_.pop_front();
  if (maxLength < 0) maxLength = 0;
  // The buffer needs maxLength + 1 bytes: a line cut to 12 characters is copied as 13 with its
  // terminator.
  if (line.size() > static_cast<size_t>(maxLength)) line.resize(maxLength);
  if (mode == kInputFileName) {
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  std::memcpy(buffer, line.c_str(), line.size() + 1);
  host.inputs.push_back(line);
  host.screen.Write(line);  // the host echoes what the caller types
}

void Pause(void* context, uint32_t milliseconds) { Self(context).pauses.push_back(milliseconds); }

void ShowScreen(void* context, const char* name) { Self(context).screensShown.push_back(name); }

void MsgTextStart(void* context, const char* text) { Self(context).msgText = text; }

void MsgTextAdd(void* context, const char* text) { Self(context).msgText += text; }

void PostMessage(void* context, const char* from, const char* to, const char* subject, int16_t area,
                 int isPrivate) {
  ScriptedHost& host = Self(context);
  // The body is copied and msgText stays, so a second post without a new MsgTextStart would carry
  // the same text.
  host.messages.push_back(PostedMessage{from, to, subject, area, isPrivate != 0, host.msgText});
}

void MenuFunction(void* context, int function, const char* data) {
  ScriptedHost& host = Self(context);
  if (function == 7) {
    std::string line = data ? data : "";
    // The directory is noted before onRun is called, so the record shows where the program starts,
    // whatever onRun does to the drive.
    host.runs.push_back(ProgramRun{line, host.CurrentDosDir()});
    host.lastResult = host.onRun ? host.onRun(line) : 0;
  } else if (function == 9) {
    host.callEnded = true;
  }
}

int RunResult(void* context) { return Self(context).lastResult; }

void PreTransfer(void* context) { ++Self(context).preTransferCalls; }

void PostTransfer(void* context) { ++Self(context).postTransferCalls; }

int CallerGone(void* context) { return Self(context).callerGone ? 1 : 0; }

// Adds the line with a single write and reports success only after fsync. A short write counts as
// a failure.
bool AppendDurably(const std::string& path, const std::string& line) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok =
      write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && fsync(fd) == 0;
  close(fd);
  return ok;
}

int CountUploadFor(void* context, const char* caller, int32_t uploads, int32_t kilobytes,
                   const char* key) {
  ScriptedHost& host = Self(context);
  // With a countFile the file decides and not the memory, so a new host on the same file still
  // knows the uploads that an earlier, killed run counted.
  std::vector<CountedUpload> known = host.countFile.empty() ? host.counted : host.CountsOnDisk();
  for (const CountedUpload& c : known) {
    // The key alone decides: the same key with another caller or other amounts is not counted
    // again.
    if (c.key == key) return kCountedBefore;
  }
  CountedUpload count{key, uploads, kilobytes, caller};
  // The file comes first. If the append fails, `counted` stays without the entry, so memory never
  // holds a count that was reported as not kept.
  if (!host.countFile.empty() &&
      !AppendDurably(host.countFile, count.key + "\t" + std::to_string(uploads) + "\t" +
                                         std::to_string(kilobytes) + "\t" + count.caller + "\n"))
    return kCountNotKept;
  host.counted.push_back(count);
  return kCountedNow;
}

int CountUpload(void* context, int32_t uploads, int32_t kilobytes, const char* key) {
  const UserRecord& user = Self(context).user;
  // strnlen stops at the end of the field, in case a name fills it without a terminating zero.
  std::string caller(user.name, strnlen(user.name, sizeof user.name));
  return CountUploadFor(context, caller.c_str(), uploads, kilobytes, key);
}

void LogNote(void* context, const char* text) { Self(context).logNotes.push_back(text); }

}  // namespace

// Environment variables the module reads; unset unless the test sets them.
const char* const kModuleVariables[] = {"PBPORT", "PBNODE", "PROBOARD", "DSZLOG", "CEXYZ.LOG"};

EnvironmentScope::EnvironmentScope(
    const std::vector<std::pair<std::string, std::string>>& variables) {
  auto save = [this](const std::string& name) {
    for (const auto& saved : saved_) {
      // Only the first value saved under a name is the real one. PBNODE, when listed, is saved and
      // unset by the first loop; saving it again in the second would record it as unset.
      if (saved.name == name) return;
    }
    const char* value = std::getenv(name.c_str());
    // wasSet keeps a variable that was set to an empty text apart from one that was not set at
    // all.
    saved_.push_back(Saved{name, value != nullptr, value ? value : ""});
  };
  for (const char* name : kModuleVariables) {
    save(name);
    unsetenv(name);
  }
  for (const auto& [name, value] : variables) {
    save(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
}

EnvironmentScope::~EnvironmentScope() {
  for (const auto& saved : saved_) {
    if (saved.wasSet) {
      setenv(saved.name.c_str(), saved.value.c_str(), 1);
    } else {
      unsetenv(saved.name.c_str());
    }
  }
}

ScriptedHost::ScriptedHost() {
  // The table holds addresses of this object and its members, so it is usable only while the host
  // lives and stays where it is.
  services_.context = this;
  services_.print = Print;
  services_.setColor = SetColor;
  services_.setTextColor = SetTextColor;
  services_.gotoXY = GotoXY;
  services_.getKey = GetKey;
  services_.waitKey = WaitKey;
  services_.askYesNo = AskYesNo;
  services_.inputLine = InputLine;
  services_.pause = Pause;
  services_.showScreen = ShowScreen;
  services_.msgTextStart = MsgTextStart;
  services_.msgTextAdd = MsgTextAdd;
  services_.postMessage = PostMessage;
  services_.menuFunction = MenuFunction;
  services_.runResult = RunResult;
  services_.preTransfer = PreTransfer;
  services_.postTransfer = PostTransfer;
  services_.callerGone = CallerGone;
  services_.countUpload = CountUpload;
  services_.countUploadFor = CountUploadFor;
  services_.logNote = LogNote;
  services_.user = &user;
  services_.system = &system;
  services_.dos = &machine_;
}

ScriptedHost::~ScriptedHost() = default;

std::vector<CountedUpload> ScriptedHost::CountsOnDisk() const {
  std::vector<CountedUpload> counts;
  std::ifstream in(countFile);
  CountedUpload c;
  // Reads key, uploads, kilobytes and caller, parted by tabs, as CountUploadFor writes them. The
  // number reads skip the tab between them as white space. A missing file ends the loop at once
  // and gives an empty list.
  while (std::getline(in, c.key, '\t') && in >> c.uploads >> c.kilobytes) {
    in.ignore(1);  // the tab
    std::getline(in, c.caller);
    counts.push_back(c);
  }
  return counts;
}

void ScriptedHost::AddKeys(const std::string& keys) {
  // Taken as unsigned, so that bytes from 0x80 up arrive as 128 to 255 and not as negative keys.
  for (unsigned char key : keys) keys_.push_back(key);
}

void ScriptedHost::AddLine(const std::string& line) { lines_.push_back(line); }

void ScriptedHost::AddAnswer(bool yes) { answers_.push_back(yes ? 1 : 0); }

void ScriptedHost::AddDefaultAnswer() { answers_.push_back(-1); }

void ScriptedHost::ClearScript() {
  keys_.clear();
  lines_.clear();
  answers_.clear();
}

std::string ScriptedHost::CurrentDosDir() const {
  std::string dir;
  // Drive 0 asks for the current drive, while CurrentDrive counts from 0 for A, so 2 becomes "C".
  // The root directory comes out as "C:\".
  if (!machine_.GetCurrentDir(0, dir)) return {};
  std::string path(1, static_cast<char>('A' + machine_.CurrentDrive()));
  return path + ":\\" + dir;
}

void ScriptedHost::Bind() {
  // The table has its own copy of the speed, so a change to baudRate reaches the module only
  // through Bind or RunModule.
  services_.baudRate = baudRate;
  SetHost(&services_);
  dos::SetCurrent(&machine_);
}

int ScriptedHost::RunModule(const std::vector<std::string>& arguments) {
  return RunModule(arguments, &UpsieveEntry);
}

int ScriptedHost::RunModule(const std::vector<std::string>& arguments, UpsieveEntryFunction entry) {
  EnvironmentScope scope(environment);
  std::vector<std::string> words = {"UPSIEVE"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into `words`, which must not grow or change from here on. With the
  // argument /A7 argc is 2, and argv ends with a null pointer as it does for main.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  services_.baudRate = baudRate;
  // Only the poll counter starts anew. Records, the rest of the script and callerGone carry over
  // from an earlier run of the same host.
  emptyPolls_ = 0;
  int result = entry(&services_, static_cast<int>(words.size()), argv.data());
  // The module's entry binds its own table; tests that call module code
  // directly afterwards still find this host.
  Bind();
  return result;
}

}  // namespace scripted
