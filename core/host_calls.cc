// Module side of the host interface: formats text, calls the host's table, and
// turns a caller who hung up into the module's exit.
#include <cstdarg>
#include <string>

#include "core/text_format.h"
#include "host/host.h"

namespace {
HostServices* gHost = nullptr;

// Every service returns here: a caller who hung up ends the module at once.
void CheckCaller() {
  if (gHost->callerGone && gHost->callerGone(gHost->context)) throw ModuleExit{true};
}
}  // namespace

HostServices& Host() { return *gHost; }
void SetHost(HostServices* host) { gHost = host; }
UserRecord& HostUser() { return *gHost->user; }
SystemConfig& HostSystem() { return *gHost->system; }
BaudRate HostBaudRate() { return gHost->baudRate; }

void HostPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatTextV(format, args);
  va_end(args);
  gHost->print(gHost->context, text.c_str());
  CheckCaller();
}

void HostSetColor(uint8_t attribute) {
  gHost->setColor(gHost->context, attribute);
  CheckCaller();
}

void HostSetTextColor(int color) {
  gHost->setTextColor(gHost->context, color);
  CheckCaller();
}

void HostGotoXY(int column, int row) {
  gHost->gotoXY(gHost->context, column, row);
  CheckCaller();
}

int HostGetKey() {
  int key = gHost->getKey(gHost->context);
  CheckCaller();
  return key;
}

int HostWaitKey() {
  int key = gHost->waitKey(gHost->context);
  CheckCaller();
  return key;
}

bool HostAskYesNo(int defaultYes) {
  int yes = gHost->askYesNo(gHost->context, defaultYes);
  CheckCaller();
  return yes != 0;
}

void HostInputLine(char* buffer, int maxLength, int mode) {
  buffer[0] = '\0';
  gHost->inputLine(gHost->context, buffer, maxLength, mode);
  buffer[maxLength] = '\0';
  CheckCaller();
}

void HostPause(uint32_t milliseconds) {
  gHost->pause(gHost->context, milliseconds);
  CheckCaller();
}

void HostShowScreen(const char* name) {
  gHost->showScreen(gHost->context, name);
  CheckCaller();
}

void HostMsgTextStart(const char* text) {
  gHost->msgTextStart(gHost->context, text);
  CheckCaller();
}

void HostMsgTextAdd(const char* text) {
  gHost->msgTextAdd(gHost->context, text);
  CheckCaller();
}

void HostPostMessage(const char* from, const char* to, const char* subject, int16_t area,
                     bool isPrivate) {
  gHost->postMessage(gHost->context, from, to, subject, area, isPrivate ? 1 : 0);
  CheckCaller();
}

void HostMenuFunction(int function, const char* data) {
  gHost->menuFunction(gHost->context, function, data);
  CheckCaller();
}

int HostRunResult() {
  int result = gHost->runResult(gHost->context);
  CheckCaller();
  return result;
}

void HostPreTransfer() {
  gHost->preTransfer(gHost->context);
  CheckCaller();
}

void HostLogNote(const std::string& text) {
  if (gHost != nullptr && gHost->logNote != nullptr) gHost->logNote(gHost->context, text.c_str());
}

void HostPostTransfer() {
  gHost->postTransfer(gHost->context);
  CheckCaller();
}

int HostCountUpload(int32_t uploads, int32_t kilobytes, const char* key) {
  if (!gHost->countUpload) return kCountNotKept;
  return gHost->countUpload(gHost->context, uploads, kilobytes, key);
}

int HostCountUploadFor(const std::string& caller, int32_t uploads, int32_t kilobytes,
                       const char* key) {
  if (!gHost->countUploadFor) return kCountNotKept;
  return gHost->countUploadFor(gHost->context, caller.c_str(), uploads, kilobytes, key);
}

void HostExit() { throw ModuleExit{false}; }
