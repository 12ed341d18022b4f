// Running the module's reader of UPSIEVE.CFG; see module_config.h.
#include "host/terminal/module_config.h"

#include <dlfcn.h>
#include <stdlib.h>

#include "host/host.h"

namespace {

// A host with no caller: what the module prints is kept, a key asked for is
// Enter at once, nothing else happens.
void Print(void* context, const char* text) { static_cast<ModuleConfig*>(context)->shown += text; }
void SetColor(void*, uint8_t) {}
void SetTextColor(void*, int) {}
void GotoXY(void*, int, int) {}
int GetKey(void*) { return 0; }
int WaitKey(void*) { return '\r'; }
int AskYesNo(void*, int defaultYes) { return defaultYes; }
void InputLine(void*, char* buffer, int, int) { buffer[0] = '\0'; }
void Pause(void*, uint32_t) {}
void ShowScreen(void*, const char*) {}
void MsgText(void*, const char*) {}
void PostMessage(void*, const char*, const char*, const char*, int16_t, int) {}
void MenuFunction(void*, int, const char*) {}
int RunResult(void*) { return 1; }
void Transfer(void*) {}
int CallerGone(void*) { return 0; }

std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = text.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(text.substr(start, tab - start));
  fields.push_back(text.substr(start));
  return fields;
}

void TakeItem(void* context, const char* key, const char* value) {
  ModuleConfig& config = *static_cast<ModuleConfig*>(context);
  std::string name = key;
  if (name == "PROTOCOL")
    config.protocols.push_back(Fields(value));
  else if (name == "PACKER")
    config.packers.push_back(Fields(value));
  else if (name == "NOTE")
    config.notes.push_back(value);
  else
    config.values[name] = value;
}

// Sets a variable for the reading and puts the old value back after it.
class SavedVariable {
 public:
  SavedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    if (old) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~SavedVariable() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace

bool ReadModuleConfig(const std::string& modulePath, dos::Machine& machine, int node,
                      const std::string& systemDir, ModuleConfig& out, std::string& error) {
  void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    error = std::string("cannot load the module: ") + dlerror();
    return false;
  }
  auto read = reinterpret_cast<UpsieveReadConfigFunction>(dlsym(module, "UpsieveReadConfig"));
  if (!read) {
    error = "module " + modulePath + " cannot read its configuration for a check";
    return false;
  }
  // The node and the system directory, as a run gives them to the module;
  // what the process had is put back afterwards.
  SavedVariable savedNode("PBNODE", std::to_string(node));
  SavedVariable savedSystem("PROBOARD", systemDir);
  UserRecord user;
  SystemConfig system;
  HostServices host;
  host.context = &out;
  host.print = Print;
  host.setColor = SetColor;
  host.setTextColor = SetTextColor;
  host.gotoXY = GotoXY;
  host.getKey = GetKey;
  host.waitKey = WaitKey;
  host.askYesNo = AskYesNo;
  host.inputLine = InputLine;
  host.pause = Pause;
  host.showScreen = ShowScreen;
  host.msgTextStart = MsgText;
  host.msgTextAdd = MsgText;
  host.postMessage = PostMessage;
  host.menuFunction = MenuFunction;
  host.runResult = RunResult;
  host.preTransfer = Transfer;
  host.postTransfer = Transfer;
  host.callerGone = CallerGone;
  host.user = &user;
  host.system = &system;
  host.dos = &machine;
  out = ModuleConfig();
  out.refused = read(&host, TakeItem, &out) != kConfigRead;
  // The module stays loaded, as after a run.
  return true;
}
