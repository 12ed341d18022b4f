// The BBS of the filing tests on the scripted host: uploads received into
// C:\UP.1\, filed in C:\FILES\ (or another drive's FILES, ULAREA 1), rejected to C:\BAD\, repacked
// with zip and a banner, .TXT unchecked; and what the tests read back from its drive.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "dos/dos.h"
#include "host/scripted/scenario.h"

namespace filingtest {

inline constexpr const char* kMarker = "C:\\PB\\SIV_BUSY.1";
inline constexpr const char* kRecord = "C:\\PB\\SIV_PROG.1";
inline constexpr const char* kIndex = "C:\\PB\\FILESIDX.PB";
inline constexpr const char* kNodeLock = "C:\\PB\\SIV_LOCK.1";

// MOVEDIR `moveDir` on another drive than C: makes an unchecked upload's move
// a copy.
inline std::string Config(const std::string& moveDir = "C:\\FILES\\") {
  return "VERSION 2.10\nULDIR C:\\UP\\\nTESTDIR C:\\TEST\\\nMOVEDIR " + moveDir +
         "\n"
         "BADDIR C:\\BAD\\\nULAREA 1\nSCANNER1 SCAN\nBANNER C:\\UPSIEVE\\BANNER.TXT\n"
         "DESCFILE\nFILE_ID.DIZ\nEND\nUNCHECKED\n.TXT\nEND\n"
         "PACKER\n.ZIP\nPKZIP.EXE\nUNZIP-TO\n-j -q *a *P*F\n-O\n-Z\nEND\n"
         "PROTOCOL\nZ\nZmodem\nRZ -b *D\nEND\n";
}

// A file of the scenario's drives by its DOS path, whatever case its host
// name has (zip names its archives in lower case): its bytes, empty when it
// is missing, and whether it is there.
inline std::string ReadByDosPath(scripted::Scenario& s, const std::string& dosPath) {
  std::ifstream in(s.host.machine().HostPath(dosPath), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
inline bool ExistsByDosPath(scripted::Scenario& s, const std::string& dosPath) {
  return dos::KindOf(s.host.machine(), dosPath) != dos::EntryKind::kMissing;
}

class FilingBbs : public ::testing::Test {
 protected:
  // A run killed while it starts a program leaves the child it forked
  // holding the node's lock until that child's exec; the caller's next call
  // comes later than that.
  void AwaitNodeFree() {
    int fd = open(Host(kNodeLock).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_len = 1;
      if (fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) break;
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(fd);
  }
  std::string Host(const std::string& dosPath) { return s.host.machine().HostPath(dosPath); }
  std::string Read(const std::string& dosPath) { return ReadByDosPath(s, dosPath); }
  bool Exists(const std::string& dosPath) { return ExistsByDosPath(s, dosPath); }
  static int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
      ++count;
    }
    return count;
  }
  // Entries of a list start in column 1 with the name.
  static int Entries(const std::string& list, const std::string& name) {
    return Count("\r\n" + list, "\r\n" + name + " ");
  }

  scripted::Scenario s;
};

}  // namespace filingtest
