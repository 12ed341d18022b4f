// The caller as the BBS describes it in a DOOR32.SYS drop file: one value per
// line (comm type, handle, baud rate, BBS name, user record, real name, alias,
// security level, minutes left, emulation, node).
#pragma once

#include <string>

struct DropFile {
  int commType = 0;  // 0 local, 1 serial, 2 telnet
  long handle = 0;
  long baudRate = 0;
  std::string bbsName;
  long userRecord = 0;
  std::string realName;
  std::string alias;
  int securityLevel = 0;
  int minutesLeft = 0;
  int emulation = 1;
  int node = 1;
  int comPort = 0;  // COMn of DOOR.SYS and DORINFOn.DEF, which pass no handle
};

// False with a one-line reason when the file is missing or malformed.
bool ReadDropFile(const std::string& path, DropFile& drop, std::string& error);
