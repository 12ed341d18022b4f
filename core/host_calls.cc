// Module side of the host interface: formats text, calls the host's table, and
// turns a caller who hung up into the module's exit.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/background_work.h"
#include "core/text_format.h"
#include "host/host.h"

namespace {
HostServices* gHost = nullptr;

// Every service returns here: a caller who hung up ends the module at once.
void CheckCaller() {
  if (gHost->callerGone && gHost->callerGone(gHost->context)) throw ModuleExit{true};
}

// A service that waits for the caller or changes what the host keeps: never
// called by the background worker, and on the main thread only once the
// pending work is finished.
void OnMainOnly(const char* service) {
  if (OnBackgroundWorker()) {
    std::fprintf(stderr, "upsieve: %s called by the background worker\n", service);
    std::abort();
  }
  FinishShownWork();
}

// The pending work's turn while the main thread waits in the host, taken
// back however the host's service returns.
struct TurnGiven {
  TurnGiven() { GiveTurnForProgram(); }
  ~TurnGiven() { TakeTurnAfterProgram(); }
  TurnGiven(const TurnGiven&) = delete;
  TurnGiven& operator=(const TurnGiven&) = delete;
};

void Print(const std::string& text) {
  gHost->print(gHost->context, text.c_str());
  CheckCaller();
}

void SetColor(uint8_t attribute) {
  gHost->setColor(gHost->context, attribute);
  CheckCaller();
}

void GotoXY(int column, int row) {
  gHost->gotoXY(gHost->context, column, row);
  CheckCaller();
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
  if (!TapedOrFinished([text] { Print(text); })) Print(text);
}

void HostSetColor(uint8_t attribute) {
  if (!TapedOrFinished([attribute] { SetColor(attribute); })) SetColor(attribute);
}

void HostSetTextColor(int color) {
  auto set = [color] {
    gHost->setTextColor(gHost->context, color);
    CheckCaller();
  };
  if (!TapedOrFinished(set)) set();
}

void HostGotoXY(int column, int row) {
  if (!TapedOrFinished([column, row] { GotoXY(column, row); })) GotoXY(column, row);
}

int HostGetKey() {
  OnMainOnly("HostGetKey");
  int key = gHost->getKey(gHost->context);
  CheckCaller();
  return key;
}

int HostWaitKey() {
  OnMainOnly("HostWaitKey");
  int key = gHost->waitKey(gHost->context);
  CheckCaller();
  return key;
}

bool HostAskYesNo(int defaultYes) {
  OnMainOnly("HostAskYesNo");
  int yes = gHost->askYesNo(gHost->context, defaultYes);
  CheckCaller();
  return yes != 0;
}

void HostInputLine(char* buffer, int maxLength, int mode) {
  OnMainOnly("HostInputLine");
  buffer[0] = '\0';
  gHost->inputLine(gHost->context, buffer, maxLength, mode);
  buffer[maxLength] = '\0';
  CheckCaller();
}

void HostPause(uint32_t milliseconds) {
  // The worker's waits (a lock another node holds) are its own.
  if (OnBackgroundWorker()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  if (QuietWorkPending()) {
    TurnGiven given;
    gHost->pause(gHost->context, milliseconds);
  } else {
    FinishShownWork();
    gHost->pause(gHost->context, milliseconds);
  }
  CheckCaller();
}

void HostShowScreen(const char* name) {
  std::string screen = name;
  auto show = [screen] {
    gHost->showScreen(gHost->context, screen.c_str());
    CheckCaller();
  };
  if (!TapedOrFinished(show)) show();
}

void HostMsgTextStart(const char* text) {
  OnMainOnly("HostMsgTextStart");
  gHost->msgTextStart(gHost->context, text);
  CheckCaller();
}

void HostMsgTextAdd(const char* text) {
  OnMainOnly("HostMsgTextAdd");
  gHost->msgTextAdd(gHost->context, text);
  CheckCaller();
}

void HostPostMessage(const char* from, const char* to, const char* subject, int16_t area,
                     bool isPrivate) {
  OnMainOnly("HostPostMessage");
  gHost->postMessage(gHost->context, from, to, subject, area, isPrivate ? 1 : 0);
  CheckCaller();
}

void HostMenuFunction(int function, const char* data) {
  // An outside program is the pending work's turn.
  if (function == 7 && BackgroundWorkPending() && !OnBackgroundWorker()) {
    {
      TurnGiven given;
      gHost->menuFunction(gHost->context, function, data);
    }
    CheckCaller();
    return;
  }
  OnMainOnly("HostMenuFunction");
  gHost->menuFunction(gHost->context, function, data);
  CheckCaller();
}

int HostRunResult() {
  int result = gHost->runResult(gHost->context);
  CheckCaller();
  return result;
}

void HostPreTransfer() {
  OnMainOnly("HostPreTransfer");
  gHost->preTransfer(gHost->context);
  CheckCaller();
}

void HostLogNote(const std::string& text) {
  if (TapedOrFinished([text] { HostLogNote(text); })) return;
  if (gHost != nullptr && gHost->logNote != nullptr) gHost->logNote(gHost->context, text.c_str());
}

void HostPostTransfer() {
  OnMainOnly("HostPostTransfer");
  gHost->postTransfer(gHost->context);
  CheckCaller();
}

int HostCountUpload(int32_t uploads, int32_t kilobytes, const char* key) {
  OnMainOnly("HostCountUpload");
  if (!gHost->countUpload) return kCountNotKept;
  return gHost->countUpload(gHost->context, uploads, kilobytes, key);
}

int HostCountUploadFor(const std::string& caller, int32_t uploads, int32_t kilobytes,
                       const char* key) {
  OnMainOnly("HostCountUploadFor");
  if (!gHost->countUploadFor) return kCountNotKept;
  return gHost->countUploadFor(gHost->context, caller.c_str(), uploads, kilobytes, key);
}

void HostExit() { throw ModuleExit{false}; }
