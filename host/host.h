// The host interface: the services and data that the BBS host gives the module.
//
// A host fills in a `HostServices` table and calls the module's entry
// `UpsieveEntry` with it. Inside the module every service is reached through
// the Host* functions below, which format text on the module's side and pass
// plain C data across the boundary. The exit service unwinds the module to its
// entry (destructors run, nothing else of the module runs); nothing throws
// across the shared object's boundary.
#pragma once

#include <cstdint>
#include <string>

namespace dos {
class Machine;
}

// The caller.
struct UserRecord {
  char name[36] = {};   // at most 35 characters
  char alias[36] = {};  // at most 35 characters
  int32_t uploads = 0;
  int32_t uploadKb = 0;
};

// The host's system configuration.
struct SystemConfig {
  char sysopName[36] = {};
  char directory[80] = {};  // the host's system directory, ends in a backslash
};

// The connection speed; 0 for a local caller.
using BaudRate = int32_t;

// HostInputLine modes.
enum : int {
  kInputText = 0,
  kInputFileName = 2,
};

// The table a host fills in before it calls the entry. Every function gets the
// host's `context` as its first argument.
struct HostServices {
  void* context = nullptr;
  void (*print)(void* context, const char* text) = nullptr;
  void (*setColor)(void* context, uint8_t attribute) = nullptr;
  void (*setTextColor)(void* context, int color) = nullptr;
  void (*gotoXY)(void* context, int column, int row) = nullptr;
  int (*getKey)(void* context) = nullptr;
  int (*waitKey)(void* context) = nullptr;
  int (*askYesNo)(void* context, int defaultYes) = nullptr;
  void (*inputLine)(void* context, char* buffer, int maxLength, int mode) = nullptr;
  void (*pause)(void* context, uint32_t milliseconds) = nullptr;
  void (*showScreen)(void* context, const char* name) = nullptr;
  void (*msgTextStart)(void* context, const char* text) = nullptr;
  void (*msgTextAdd)(void* context, const char* text) = nullptr;
  void (*postMessage)(void* context, const char* from, const char* to, const char* subject,
                      int16_t area, int isPrivate) = nullptr;
  // A line for the host's own log: what the sysop must learn when the
  // module's logs cannot take it (a full disk). Optional.
  void (*logNote)(void* context, const char* text) = nullptr;
  void (*menuFunction)(void* context, int function, const char* data) = nullptr;
  int (*runResult)(void* context) = nullptr;
  void (*preTransfer)(void* context) = nullptr;
  void (*postTransfer)(void* context) = nullptr;
  // True once the caller has hung up: the module then ends at once, without
  // its regular clean-up.
  int (*callerGone)(void* context) = nullptr;
  // Counts one filed upload in the caller's stored record at once, so that
  // the count is as durable as the filing. `key` names the filing: a key
  // counted before is not counted again. Returns kCountedNow, kCountedBefore
  // or kCountNotKept (then only the record in memory is raised). Optional.
  int (*countUpload)(void* context, int32_t uploads, int32_t kilobytes, const char* key) = nullptr;
  // As countUpload, in the stored record of the caller named `caller`, who
  // need not be the caller of this run: a recovery finishes the upload of
  // whoever called before. kCountNotKept for a name the host does not know.
  // Optional.
  int (*countUploadFor)(void* context, const char* caller, int32_t uploads, int32_t kilobytes,
                        const char* key) = nullptr;

  UserRecord* user = nullptr;
  SystemConfig* system = nullptr;
  BaudRate baudRate = 0;
  // The DOS machine of the host process: drive map, current drive and
  // directories are state shared with the host.
  dos::Machine* dos = nullptr;
};

// What countUpload did.
enum : int {
  kCountNotKept = -1,  // no stored record reached: the host saves the record after the run
  kCountedBefore = 0,  // this filing was counted before: nothing added
  kCountedNow = 1,     // added to the stored record
};

// How the module left its entry.
enum : int {
  kEntryExitService = 0,  // through the exit service (every regular way out)
  kEntryCallerGone = 1,   // the caller hung up
};

// The module's entry. Exported by the module's shared object.
extern "C" int UpsieveEntry(HostServices* host, int argc, char** argv);
using UpsieveEntryFunction = int (*)(HostServices*, int, char**);

// The module's reading of UPSIEVE.CFG, for the host's set-up and check of a
// node: the module reads the file in the home directory (the current one) as
// a run does, on the node of PBNODE, and hands every setting it took to `item`
// as a key and a text: "VERSION", "ULDIR", "TESTDIR", "MOVEDIR", "BADDIR",
// "BANNER", "INCLUDEFILE", "SCANNER1", "SCAN1PARA", "SCANNER2", "SCAN2PARA",
// "MAXAGE", "DEFAULTEXT", "ULAREA", "SYSOPAREA", "USERAREA"; "PROTOCOL" (key,
// name, command) and "PACKER" (ext, pack program, unpack program, pack
// parameters, unpack parameters), their fields separated by tabs; "NOTE" for
// what the module would log about the file. Nothing is shown to a caller.
using ConfigItemFunction = void (*)(void* context, const char* key, const char* value);
enum : int {
  kConfigRead = 0,     // the file was read to its end
  kConfigRefused = 1,  // the run would end here: file missing, or another VERSION
};
extern "C" int UpsieveReadConfig(HostServices* host, ConfigItemFunction item, void* context);
using UpsieveReadConfigFunction = int (*)(HostServices*, ConfigItemFunction, void*);

// --- Module side -----------------------------------------------------------

// The table of the running module, and the host data.
HostServices& Host();
void SetHost(HostServices* host);
UserRecord& HostUser();
SystemConfig& HostSystem();
BaudRate HostBaudRate();

void HostPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void HostSetColor(uint8_t attribute);
void HostSetTextColor(int color);
void HostGotoXY(int column, int row);
int HostGetKey();
int HostWaitKey();
bool HostAskYesNo(int defaultYes);
// Reads a line into `buffer` (room for maxLength + 1 bytes).
void HostInputLine(char* buffer, int maxLength, int mode);
void HostPause(uint32_t milliseconds);
void HostShowScreen(const char* name);
void HostMsgTextStart(const char* text);
void HostMsgTextAdd(const char* text);
void HostPostMessage(const char* from, const char* to, const char* subject, int16_t area,
                     bool isPrivate);
void HostMenuFunction(int function, const char* data);
int HostRunResult();
void HostPreTransfer();
void HostPostTransfer();
// The countUpload service; kCountNotKept when the host has none.
int HostCountUpload(int32_t uploads, int32_t kilobytes, const char* key);
// The countUploadFor service; kCountNotKept when the host has none.
int HostCountUploadFor(const std::string& caller, int32_t uploads, int32_t kilobytes,
                       const char* key);
// The logNote service; nothing when the host has none.
void HostLogNote(const std::string& text);

// The exit service: ends the module from any depth.
[[noreturn]] void HostExit();

// Thrown by HostExit and by a service that finds the caller gone; caught only
// by the entry. Never crosses the shared object's boundary.
struct ModuleExit {
  bool callerGone = false;
};
