// The crash table of filing: a run killed at every step boundary of filing
// an upload, then the caller's next call. Whatever the boundary, each upload
// ends exactly once in MOVEDIR with one list entry, one index record and one
// UPLOAD.LOG line, and nothing stays behind: no received copy, no marker, no
// filing record. Plain, unchecked and private uploads, alone and as the
// second of a batch of three. Real zip and unzip; the transfer stores ready
// archives.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "check/fault_point.h"
#include "check/filing_record.h"
#include "dos/dos.h"
#include "host/scripted/real_programs.h"
#include "host/scripted/scenario.h"
#include "host/scripted/source_tree.h"

// The test build's fault point: kills the process at the step that
// UPSIEVE_FAULT_STEP names, on the UPSIEVE_FAULT_HIT-th time it is reached.
void FaultPoint(uint32_t step) {
  static int hits = 0;
  const char* at = std::getenv("UPSIEVE_FAULT_STEP");
  const char* hit = std::getenv("UPSIEVE_FAULT_HIT");
  if (at == nullptr || std::stoul(at) != step) return;
  if (++hits < (hit ? std::atoi(hit) : 1)) return;
  raise(SIGKILL);
}

namespace {

namespace fs = std::filesystem;
using scripted::kSource;

constexpr const char* kMarker = "C:\\PB\\SIV_BUSY.1";
constexpr const char* kRecord = "C:\\PB\\SIV_PROG.1";
constexpr const char* kIndex = "C:\\PB\\FILESIDX.PB";

std::string Config() {
  return "VERSION 2.10\nULDIR C:\\UP\\\nTESTDIR C:\\TEST\\\nMOVEDIR C:\\FILES\\\n"
         "BADDIR C:\\BAD\\\nULAREA 1\nSCANNER1 SCAN\nBANNER C:\\UPSIEVE\\BANNER.TXT\n"
         "DESCFILE\nFILE_ID.DIZ\nEND\nUNCHECKED\n.TXT\nEND\n"
         "PACKER\n.ZIP\nPKZIP.EXE\nUNZIP-TO\n-j -q *a *P*F\n-O\n-Z\nEND\n"
         "PROTOCOL\nZ\nZmodem\nRZ -b *D\nEND\n";
}

class CrashTable : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"zip", "unzip"}) {
      if (!scripted::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    s.WriteConfig(Config());
    s.WriteFile("C:\\UPSIEVE\\BANNER.TXT", "Our BBS\n");
    for (const char* dir : {"C:\\UP.1", "C:\\FILES", "C:\\BAD", "C:\\MAKE"}) s.MakeDirs(dir);
    MakeZip("PLAIN.ZIP", true);
    MakeZip("BARE.ZIP", false);
    MakeZip("FIRST.ZIP", true);
    MakeZip("THIRD.ZIP", true);
    s.WriteFile("C:\\MAKE\\NOTES.TXT", "plain text\r\n");
    auto real =
        scripted::RealPrograms(s.host, {{"UNZIP-TO", {kSource + "/contrib/adapters/unzip-to"}},
                                        {"PKZIP", {"zip"}},
                                        {"SCAN", {"true"}}});
    s.host.onRun = [this, real](const std::string& line) {
      if (line.find(" RZ ") == std::string::npos) return real(line);
      for (const std::string& name : uploads) {
        fs::copy_file(Host("C:\\MAKE\\" + name), Host("C:\\UP.1") + "/" + name);
      }
      return 0;
    };
  }

  std::string Host(const std::string& dosPath) { return s.host.machine().HostPath(dosPath); }

  void MakeZip(const std::string& name, bool withDiz) {
    s.WriteFile("C:\\MAKE\\FILE_ID.DIZ", "The archive " + name + "\r\n");
    s.WriteFile("C:\\MAKE\\README.TXT", "read me\r\n");
    std::string line = "cd '" + Host("C:\\MAKE") + "' && zip -q -X " + name +
                       (withDiz ? " FILE_ID.DIZ" : "") + " README.TXT >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0);
  }

  void Fresh() {
    s.host.ClearScript();
    for (const char* dir : {"C:\\FILES", "C:\\BAD", "C:\\UP.1", "C:\\TEST.1"}) {
      fs::remove_all(Host(dir));
    }
    for (const char* dir : {"C:\\FILES", "C:\\BAD", "C:\\UP.1"}) s.MakeDirs(dir);
    for (const char* file : {kMarker, kRecord, kIndex, "C:\\PB\\UPLOAD.LOG"}) {
      fs::remove(Host(file));
    }
    s.WriteFile(kIndex, "");
  }

  // Banner, protocol Z, no names, start, no hang-up; typed descriptions.
  void ScriptUpload(const std::string& typed) {
    s.host.AddKeys(" Z");
    s.host.AddAnswer(false);
    s.host.AddAnswer(true);
    s.host.AddAnswer(false);
    for (int i = 0; i < 3; ++i) {
      s.host.AddLine(typed);
      s.host.AddLine("");
    }
    s.host.AddKeys("        ");
  }

  // The run in a child process killed at `step` on its `hit`-th time; true
  // when the kill came.
  bool RunKilledAt(uint32_t step, int hit, const std::string& typed) {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("UPSIEVE_FAULT_STEP", std::to_string(step).c_str(), 1);
      setenv("UPSIEVE_FAULT_HIT", std::to_string(hit).c_str(), 1);
      ScriptUpload(typed);
      s.Run();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  std::string Read(const std::string& dosPath) {
    std::ifstream in(Host(dosPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& dosPath) {
    return dos::KindOf(s.host.machine(), dosPath) != dos::EntryKind::kMissing;
  }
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
  std::vector<std::string> uploads;
};

TEST_F(CrashTable, EveryStepBoundaryEndsFiledExactlyOnce) {
  // Each step's boundary, and the moment it is done but not yet marked so.
  std::vector<uint32_t> steps = {0};
  for (uint32_t step : {kStepInMoveDir, kStepDescribed, kStepListed, kStepBanner, kStepIndexed,
                        kStepCounted, kStepLogged}) {
    steps.push_back(kStepNotMarked | step);
    steps.push_back(step);
  }
  struct Kind {
    const char* what;
    std::vector<std::string> batch;
    std::string victim;  // the upload the kill hits
    std::string filed;
    const char* typed;
    const char* list;
  } kinds[] = {
      {"plain", {"PLAIN.ZIP"}, "PLAIN.ZIP", "PLAIN.ZIP", "Typed", "C:\\FILES\\FILES.BBS"},
      {"unchecked", {"NOTES.TXT"}, "NOTES.TXT", "NOTES.TXT", "Typed", "C:\\FILES\\FILES.BBS"},
      {"private", {"BARE.ZIP"}, "BARE.ZIP", "BARE.ZIP", "/For the sysop", "C:\\FILES\\FILES.PVT"},
      {"second of three",
       {"FIRST.ZIP", "PLAIN.ZIP", "THIRD.ZIP"},
       "PLAIN.ZIP",
       "PLAIN.ZIP",
       "Typed",
       "C:\\FILES\\FILES.BBS"},
  };
  for (const Kind& kind : kinds) {
    for (uint32_t step : steps) {
      SCOPED_TRACE(std::string(kind.what) + ", killed at step " + std::to_string(step));
      Fresh();
      uploads = kind.batch;
      // The kill hits the victim: the second filing when it is second.
      int hit = kind.batch.size() > 1 ? 2 : 1;
      ASSERT_TRUE(RunKilledAt(step, hit, kind.typed));
      EXPECT_TRUE(Exists(kMarker));

      // The caller's next call: check only what was received.
      s.host.output.clear();
      s.host.ClearScript();
      s.host.AddKeys("T");
      for (int i = 0; i < 3; ++i) {
        s.host.AddLine(kind.typed);
        s.host.AddLine("");
      }
      s.host.AddKeys("        ");
      s.Run();

      std::string index = Read(kIndex);
      std::string log = Read("C:\\PB\\UPLOAD.LOG");
      for (const std::string& name : kind.batch) {
        SCOPED_TRACE(name);
        std::string list = name == kind.victim ? kind.list : "C:\\FILES\\FILES.BBS";
        EXPECT_TRUE(Exists("C:\\FILES\\" + name));
        EXPECT_EQ(Entries(Read(list), name), 1);
        EXPECT_EQ(Count(index, name + std::string(13 - name.size(), '\0')), 1);
        EXPECT_EQ(Count(log, "Upload of " + name + " "), 1);
        EXPECT_FALSE(Exists("C:\\UP.1\\" + name));
      }
      EXPECT_TRUE(fs::is_empty(Host("C:\\BAD")));
      EXPECT_FALSE(Exists(kMarker));
      EXPECT_FALSE(Exists(kRecord));
    }
  }
}

// A caller who hangs up while he types the description: the archive stays in
// MOVEDIR unlisted for a moment only; his next call asks him again and files
// it once.
TEST_F(CrashTable, HangUpWhileTypingIsFinishedByTheNextCall) {
  Fresh();
  uploads = {"BARE.ZIP"};
  s.host.AddKeys(" Z");
  s.host.AddAnswer(false);
  s.host.AddAnswer(true);
  s.host.AddAnswer(false);
  EXPECT_EQ(s.Run(), kEntryCallerGone);
  EXPECT_TRUE(Exists(kMarker));
  EXPECT_TRUE(Exists(kRecord));
  EXPECT_FALSE(Exists("C:\\FILES\\FILES.BBS"));

  s.host.callerGone = false;  // he calls again
  s.host.AddKeys("T");
  s.host.AddLine("Typed on the next call");
  s.host.AddLine("");
  s.host.AddKeys("        ");
  s.Run();
  std::string list = Read("C:\\FILES\\FILES.BBS");
  EXPECT_EQ(Entries(list, "BARE.ZIP"), 1);
  EXPECT_NE(list.find("Typed on the next call"), std::string::npos);
  EXPECT_EQ(Count(Read("C:\\PB\\UPLOAD.LOG"), "Upload of BARE.ZIP "), 1);
  EXPECT_FALSE(Exists("C:\\UP.1\\BARE.ZIP"));
  EXPECT_FALSE(Exists(kMarker));
  EXPECT_FALSE(Exists(kRecord));
}

}  // namespace
