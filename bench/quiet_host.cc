// The quiet host; see quiet_host.h.
#include "bench/quiet_host.h"

#include "dos/dos.h"

namespace {
// Fills one table of host callbacks with stubs and installs it together with the machine, so
// module code can be called directly. The table and both records are static because their
// addresses are handed on; a later bind points the same table at another machine.
UserRecord gUser;
SystemConfig gSystem;
HostServices gServices;
}  // namespace

void BindQuietHost(dos::Machine& machine) {
  HostServices& s = gServices;
  s.print = [](void*, const char*) {};
  s.setColor = [](void*, uint8_t) {};
  s.setTextColor = [](void*, int) {};
  s.gotoXY = [](void*, int, int) {};
  s.getKey = [](void*) { return 13; };
  s.waitKey = [](void*) { return 13; };
  // Gives back the default passed in, so each question goes the way its asker proposed.
  s.askYesNo = [](void*, int defaultYes) { return defaultYes; };
  s.inputLine = [](void*, char* buffer, int, int) { buffer[0] = '\0'; };
  s.pause = [](void*, uint32_t) {};
  s.showScreen = [](void*, const char*) {};
  s.msgTextStart = [](void*, const char*) {};
  s.msgTextAdd = [](void*, const char*) {};
  s.postMessage = [](void*, const char*, const char*, const char*, int16_t, int) {};
  s.menuFunction = [](void*, int, const char*) {};
  s.runResult = [](void*) { return 0; };
  s.preTransfer = [](void*) {};
  s.postTransfer = [](void*) {};
  s.callerGone = [](void*) { return 0; };
  s.user = &gUser;
  s.system = &gSystem;
  s.dos = &machine;
  dos::SetCurrent(&machine);
  SetHost(&s);
}
