// The BBS of whole runs on the scripted host: node 1 receives into C:\UP.1\ and
// tests in C:\TEST.1\, with Zmodem as its one protocol. No packer is defined,
// so a received file cannot be unpacked: it is rejected and moved to the bad
// directory, C:\BAD\ (in Normal mode the caller is asked for a key first).
#pragma once

#include <string>

#include "host/scripted/scenario.h"

namespace runtest {

inline constexpr const char* kPackerlessConfig =
    "VERSION 2.10\n"
    "ULDIR C:\\UP\\\n"
    "TESTDIR C:\\TEST\\\n"
    "BADDIR C:\\BAD\\\n"
    "MOVEDIR C:\\FILES\\\n"
    "PROTOCOL\n"
    "z\n"
    "Zmodem\n"
    "rz -b *d\n"
    "END\n";

// `config` as UPSIEVE.CFG, an empty file index, and the directories it names.
inline void LayOutPackerlessBbs(scripted::Scenario& s,
                                const std::string& config = kPackerlessConfig) {
  s.WriteConfig(config);
  s.WriteFile("C:\\PB\\FILESIDX.PB", "");
  for (const char* dir : {"C:\\UP.1", "C:\\BAD", "C:\\FILES"}) s.MakeDirs(dir);
}

}  // namespace runtest
