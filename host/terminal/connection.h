// The caller's connection: a tty or pty, a socket handed over in the drop
// file, or a socket on stdin and stdout (inetd style, systemd Accept=yes),
// and whether it speaks telnet.
#pragma once

#include "host/terminal/settings.h"

// True when `fd` is a socket (it has a socket name).
bool IsSocket(int fd);
// Whether the connection speaks telnet: `forced` (--telnet) says yes; else
// the setting: "auto" on a socket, "on" on anything but a tty, "off" never.
bool SpeaksTelnet(int fd, Settings::Telnet setting, bool forced);
// A TCP connection sends every write at once (no Nagle delay): keys echo and
// a transfer's short answers go out without waiting.
void SendAtOnce(int fd);
