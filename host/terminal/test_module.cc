// A module for bbshost's own tests: each start argument is one action on a
// host service, so a test drives every service through a real bbshost.
//   print:HEX  color:HEX  textcolor:N  goto:C,R  key  line:MAX:MODE  yesno:D
//   pause:MS  screen:NAME  run:LINE  pre  post  hangup  upload:N:KB
//   message:AREA:TO:SUBJECT:BODY  sleep:MS  marker:HOSTPATH  await:HOSTPATH
//   crash  whoami
// (await waits, at most a minute, until the test has made the file.)
// Results are printed as "[...]" so the test can read them off the screen.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

// Takes two digits at a time, so "4142" gives "AB" and a last digit without a partner is dropped.
// A pair that is not hex becomes a zero byte, because strtol returns 0 for it.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
  return bytes;
}

// Splits at colons into at most `count` pieces, and the last piece keeps whatever colons are left.
// With count 5, "message:1:Bob:Hi:a:b" gives message, 1, Bob, Hi and "a:b". Empty text still gives
// one empty field, so the first element can be read without a check.
std::vector<std::string> Fields(const std::string& text, size_t count) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (fields.size() + 1 < count) {
    size_t colon = text.find(':', start);
    if (colon == std::string::npos) break;
    fields.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  fields.push_back(text.substr(start));
  return fields;
}

// Runs one action. A verb that matches no branch does nothing, and an argument that is absent
// makes f.at throw std::out_of_range instead of reading past the vector.
void Act(const std::string& action) {
  std::vector<std::string> f = Fields(action, 5);
  const std::string& verb = f[0];
  if (verb == "print") {
    // The bytes travel as a C string, so a 00 in the hex ends the printed text there.
    HostPrintf("%s", FromHex(f.at(1)).c_str());
  } else if (verb == "color") {
    HostSetColor(static_cast<uint8_t>(std::strtol(f.at(1).c_str(), nullptr, 16)));
  } else if (verb == "textcolor") {
    HostSetTextColor(std::atoi(f.at(1).c_str()));
  } else if (verb == "goto") {
    // sscanf leaves what it cannot read at 1, so "goto:5" means column 5, row 1.
    int column = 1, row = 1;
    std::sscanf(f.at(1).c_str(), "%d,%d", &column, &row);
    HostGotoXY(column, row);
  } else if (verb == "key") {
    HostPrintf("[KEY=%02X]", HostWaitKey());
  } else if (verb == "line") {
    char buffer[256];
    int max = std::atoi(f.at(1).c_str());
    HostInputLine(buffer, max, std::atoi(f.at(2).c_str()));
    HostPrintf("[LINE=%s]", buffer);
  } else if (verb == "yesno") {
    HostPrintf("[%s]", HostAskYesNo(std::atoi(f.at(1).c_str())) ? "YES" : "NO");
  } else if (verb == "pause") {
    HostPause(static_cast<uint32_t>(std::atol(f.at(1).c_str())));
  } else if (verb == "screen") {
    HostShowScreen(f.at(1).c_str());
  } else if (verb == "run") {
    // Taken from the whole action after "run:", because the line may hold colons at which Fields
    // has already cut it. The await and marker paths are taken the same way.
    std::string line = action.substr(4);
    HostMenuFunction(7, line.c_str());
    HostPrintf("[RESULT=%d]", HostRunResult());
  } else if (verb == "pre") {
    HostPreTransfer();
  } else if (verb == "post") {
    HostPostTransfer();
  } else if (verb == "hangup") {
    HostMenuFunction(9, nullptr);
  } else if (verb == "upload") {
    HostUser().uploads += std::atoi(f.at(1).c_str());
    HostUser().uploadKb += std::atoi(f.at(2).c_str());
  } else if (verb == "message") {
    HostMsgTextStart(f.at(4).c_str());
    HostMsgTextAdd("\nsecond line\n");
    HostPostMessage(HostSystem().sysopName, f.at(2).c_str(), f.at(3).c_str(),
                    static_cast<int16_t>(std::atoi(f.at(1).c_str())), true);
  } else if (verb == "sleep") {
    // usleep counts microseconds, hence the factor 1000.
    usleep(static_cast<useconds_t>(std::atol(f.at(1).c_str())) * 1000);
  } else if (verb == "await") {
    const std::string path = action.substr(6);
    // 6000 tries of 10 ms make the minute. When it runs out the module simply goes on with its
    // next action.
    for (int tries = 0; tries < 6000 && access(path.c_str(), F_OK) != 0; ++tries) usleep(10000);
  } else if (verb == "marker") {
    // The file is left empty, since its existence is the whole signal to the test.
    int fd = open(action.substr(7).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) close(fd);
  } else if (verb == "crash") {
    std::abort();
  } else if (verb == "whoami") {
    HostPrintf("[USER=%s|%s|%d|%d|%ld|%s|%s]", HostUser().name, HostUser().alias,
               HostUser().uploads, HostUser().uploadKb, static_cast<long>(HostBaudRate()),
               HostSystem().sysopName, HostSystem().directory);
    // getenv returns null for a variable that is not set, and %s must not be given null, so an
    // unset one is printed as empty.
    const char* node = std::getenv("PBNODE");
    const char* dir = std::getenv("PROBOARD");
    HostPrintf("[ENV=%s|%s]", node ? node : "", dir ? dir : "");
  }
}

}  // namespace

// The C linkage keeps the name unmangled, and the visibility attribute exports it even when the
// module is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) int UpsieveEntry(HostServices* host, int argc,
                                                                   char** argv) {
  SetHost(host);
  try {
    // argv[0] is not an action, so the list starts at 1. The actions run strictly in order, and a
    // ModuleExit thrown by one of them skips the rest and the "[DONE]".
    for (int i = 1; i < argc; ++i) Act(argv[i]);
    HostPrintf("[DONE]");
    HostExit();
  } catch (const ModuleExit& exit) {
    // Turns the exception into a return code here, so that a ModuleExit does not cross the C entry
    // point.
    return exit.callerGone ? kEntryCallerGone : kEntryExitService;
  }
}
