// Captures the screens; see screen_bytes.h.
#include "bench/screen_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <functional>

#include "core/check_config.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "core/status_screen.h"
#include "dos/dos.h"
#include "host/host.h"
#include "host/terminal/settings.h"
#include "host/terminal/terminal_host.h"
#include "run/busy_marker.h"
#include "run/dialogue.h"

namespace {

// The protocols of a typical BBS, as its UPSIEVE.CFG would define them.
void DefineProtocols() {
  protocolTable = {{'Z', "Zmodem (lrzsz)", "RZ -B -Y"},
                   {'Y', "Ymodem batch (lrzsz)", "RB -B -Y"},
                   {'X', "Xmodem 1K (lrzsz)", "RX -B -Y"},
                   {'K', "Kermit (gkermit)", "GKERMIT -R"}};
}

// Runs `draw` in a host whose caller has typed `keys`; what the terminal got.
std::string Sent(dos::Machine& machine, const std::string& keys,
                 const std::function<void()>& draw) {
  Settings settings;
  settings.pauseFactor = 0;
  int input[2];
  if (pipe(input) != 0) return "";
  // The write end stays open while the screen is drawn: a caller still there.
  if (write(input[1], keys.data(), keys.size()) < 0) return "";
  int output = memfd_create("screen", 0);
  std::string bytes;
  {
    TerminalHost host(settings, machine, input[0], output, -1);
    SetHost(&host.services());
    draw();
    host.Flush();
  }
  close(input[0]);
  close(input[1]);
  off_t size = lseek(output, 0, SEEK_END);
  bytes.resize(size > 0 ? size : 0);
  if (pread(output, bytes.data(), bytes.size(), 0) < 0) bytes.clear();
  close(output);
  return bytes;
}

}  // namespace

std::vector<SentScreen> CaptureScreens(const std::string& workDir) {
  dos::Machine machine;
  machine.MapDrive('C', workDir);
  dos::SetCurrent(&machine);
  ResetModuleState();
  checkConfig.scan1Vers = "ClamAV (local signatures)";
  DefineProtocols();

  std::vector<SentScreen> screens;
  screens.push_back({"status screen", Sent(machine, "", [] { DrawStatusScreen(); })});
  screens.push_back({"protocol menu", Sent(machine, "", [] { DrawProtocolMenu(); })});
  screens.push_back({"recovery menu", Sent(machine, "T", [] { ShowRecoveryMenu(); })});
  return screens;
}
