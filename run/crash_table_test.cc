// The crash table of filing: a run killed at every step boundary of filing
// an upload, and inside the transfer, then the caller's next call. Whatever
// the boundary, each upload ends exactly once in MOVEDIR with one list entry,
// one index record, one UPLOAD.LOG line and one count in the caller's stored
// record, and nothing stays behind: no received copy, no marker, no filing
// record. Plain, unchecked and private uploads, alone and as the second of a
// batch of three. Real zip and unzip; the transfer stores ready archives.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "check/fault_point.h"
#include "check/filing_record.h"
#include "dos/dos.h"
#include "host/scripted/real_programs.h"
#include "host/scripted/scenario.h"
#include "host/scripted/source_tree.h"
#include "run/filing_bbs.h"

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
using filingtest::Config;
using filingtest::kIndex;
using filingtest::kMarker;
using filingtest::kRecord;
using scripted::kSource;

class CrashTable : public filingtest::FilingBbs {
 protected:
  void SetUp() override {
    for (const char* tool : {"zip", "unzip"}) {
      if (!scripted::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    s.WriteConfig(Config());
    s.WriteFile("C:\\UPSIEVE\\BANNER.TXT", "Our BBS\n");
    for (const char* dir : {"C:\\UP.1", "C:\\FILES", "C:\\BAD", "C:\\MAKE"}) s.MakeDirs(dir);
    MakeZip("PLAIN.ZIP", true, 5000);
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
      Receive();
      return 0;
    };
    s.host.countFile = s.drives.Root() + "/counted";
  }

  // The transfer program's work; UPSIEVE_KILL_IN_TRANSFER kills the run
  // while it is still on: "whole" when every file is in, "half" with the
  // last one half received.
  void Receive() {
    const char* kill = std::getenv("UPSIEVE_KILL_IN_TRANSFER");
    bool half = kill != nullptr && std::string(kill) == "half";
    for (const std::string& name : uploads) {
      std::string to = Host("C:\\UP.1") + "/" + name;
      fs::copy_file(Host("C:\\MAKE\\" + name), to);
      if (half && name == uploads.back()) fs::resize_file(to, fs::file_size(to) / 2);
    }
    if (kill != nullptr) raise(SIGKILL);
  }

  // `noise` bytes that do not pack make the archive that much larger.
  void MakeZip(const std::string& name, bool withDiz, size_t noise = 0) {
    s.WriteFile("C:\\MAKE\\FILE_ID.DIZ", "The archive " + name + "\r\n");
    std::string readMe = "read me\r\n";
    std::mt19937 random(7);
    for (size_t i = 0; i < noise; ++i) readMe += static_cast<char>(random());
    s.WriteFile("C:\\MAKE\\README.TXT", readMe);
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
    fs::remove(s.host.countFile);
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

  // The run in a child process killed at `step` on its `hit`-th time, or in
  // the transfer as `inTransfer` says; true when the kill came.
  bool RunKilledAt(uint32_t step, int hit, const std::string& typed,
                   const char* inTransfer = nullptr) {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("UPSIEVE_FAULT_STEP", std::to_string(step).c_str(), 1);
      setenv("UPSIEVE_FAULT_HIT", std::to_string(hit).c_str(), 1);
      if (inTransfer) setenv("UPSIEVE_KILL_IN_TRANSFER", inTransfer, 1);
      ScriptUpload(typed);
      s.Run();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  // The caller's next call: check only what was received; `typed` for
  // each of `descriptions` descriptions asked.
  void CallAgain(const std::string& typed, int descriptions = 3) {
    s.host.output.clear();
    s.host.ClearScript();
    s.host.AddKeys("T");
    for (int i = 0; i < descriptions; ++i) {
      s.host.AddLine(typed);
      s.host.AddLine("");
    }
    s.host.AddKeys("        ");
    s.Run();
  }

  // Each of `filed` once in MOVEDIR, listed, indexed, logged and counted
  // (its kilobytes as received); `victim` in `victimList`, the others in
  // FILES.BBS. Nothing else counted, nothing left on the node.
  void ExpectFiledOnce(const std::vector<std::string>& filed, const std::string& victim,
                       const std::string& victimList) {
    std::string index = Read(kIndex);
    std::string log = Read("C:\\PB\\UPLOAD.LOG");
    std::vector<scripted::CountedUpload> counts = s.host.CountsOnDisk();
    std::set<std::string> keys;
    for (const scripted::CountedUpload& c : counts) keys.insert(c.key);
    EXPECT_EQ(keys.size(), counts.size()) << "a filing counted twice";
    EXPECT_EQ(counts.size(), filed.size());
    for (const std::string& name : filed) {
      SCOPED_TRACE(name);
      std::string list = name == victim ? victimList : "C:\\FILES\\FILES.BBS";
      EXPECT_TRUE(Exists("C:\\FILES\\" + name));
      EXPECT_EQ(Entries(Read(list), name), 1);
      EXPECT_EQ(Count(index, name + std::string(13 - name.size(), '\0')), 1);
      EXPECT_EQ(Count(log, "Upload of " + name + " "), 1);
      EXPECT_FALSE(Exists("C:\\UP.1\\" + name));
      int kilobytes = static_cast<int>(fs::file_size(Host("C:\\MAKE\\" + name)) / 1024);
      int times = 0;
      for (const scripted::CountedUpload& c : counts) {
        if (c.key.ends_with(" as " + name)) {
          ++times;
          EXPECT_EQ(c.uploads, 1);
          EXPECT_EQ(c.kilobytes, kilobytes);
        }
      }
      EXPECT_EQ(times, 1);
    }
    EXPECT_FALSE(Exists(kMarker));
    EXPECT_FALSE(Exists(kRecord));
  }

  std::vector<std::string> uploads;
};

TEST_F(CrashTable, EveryStepBoundaryEndsFiledExactlyOnce) {
  // Each step's boundary, and the moment it is done but not yet marked so.
  std::vector<uint32_t> steps = {0};
  for (uint32_t step : {kStepPacked, kStepInMoveDir, kStepDescribed, kStepListed, kStepBanner,
                        kStepIndexed, kStepCounted, kStepLogged}) {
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
      // An unchecked upload is moved, not packed.
      if ((step & kStepPacked) != 0 && kind.batch[0] == "NOTES.TXT") continue;
      SCOPED_TRACE(std::string(kind.what) + ", killed at step " + std::to_string(step));
      Fresh();
      uploads = kind.batch;
      // The kill hits the victim: the second filing when it is second.
      int hit = kind.batch.size() > 1 ? 2 : 1;
      ASSERT_TRUE(RunKilledAt(step, hit, kind.typed));
      EXPECT_TRUE(Exists(kMarker));

      CallAgain(kind.typed);
      ExpectFiledOnce(kind.batch, kind.victim, kind.list);
      EXPECT_TRUE(fs::is_empty(Host("C:\\BAD")));
    }
  }
}

// Another node files the same name while this one packs or moves, and this
// one is killed before its upload took the name: the next call must take the
// other node's archive for none of this upload's steps. It finds the name
// taken and refuses the upload as a duplicate; the other archive and its
// entry stay as they are.
TEST_F(CrashTable, ANameTakenByAnotherNodeMeanwhileIsNotTakenForThisUpload) {
  const std::string foreign = "a file filed by node 2";
  struct Row {
    std::string name;
    uint32_t step;
  } rows[] = {
      {"PLAIN.ZIP", 0},
      {"PLAIN.ZIP", kStepNotMarked | kStepPacked},
      {"PLAIN.ZIP", kStepPacked},
      {"NOTES.TXT", 0},  // unchecked, moved within one drive
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name + " killed at step " + std::to_string(row.step));
    const std::string filed = "C:\\FILES\\" + row.name;
    const std::string entry = row.name + std::string(16 - row.name.size(), ' ') + "Node 2\r\n";
    Fresh();
    uploads = {row.name};
    ASSERT_TRUE(RunKilledAt(row.step, 1, "Typed"));
    ASSERT_FALSE(Exists(filed));
    s.WriteFile(filed, foreign);
    s.WriteFile("C:\\FILES\\FILES.BBS", entry);

    CallAgain("Typed");
    EXPECT_EQ(Read(filed), foreign);
    EXPECT_EQ(Read("C:\\FILES\\FILES.BBS"), entry);
    EXPECT_EQ(Read(kIndex), "");
    EXPECT_TRUE(s.host.CountsOnDisk().empty());
    EXPECT_FALSE(Exists("C:\\UP.1\\" + row.name));
    EXPECT_FALSE(Exists("C:\\FILES\\~SP00001"));
    EXPECT_FALSE(Exists(kMarker));
    EXPECT_FALSE(Exists(kRecord));
  }
}

// Killed inside the transfer: while the transfer program runs (every file
// in, or the last one half received) and after it returned, before the first
// check. The next call checks what was received: whole files are filed once,
// the half one is rejected once, nothing is counted for it.
TEST_F(CrashTable, KillInsideTheTransferIsRecoveredByCheckingWhatWasReceived) {
  constexpr uint32_t kNoStep = 0xFFFF;  // no fault point kills
  struct Row {
    const char* what;
    const char* inTransfer;  // UPSIEVE_KILL_IN_TRANSFER
    uint32_t step;
    std::vector<std::string> filed;
    std::string rejected;
  } rows[] = {
      {"transfer running, all in", "whole", kNoStep, {"FIRST.ZIP", "PLAIN.ZIP", "THIRD.ZIP"}, ""},
      {"transfer running, last half in", "half", kNoStep, {"FIRST.ZIP", "PLAIN.ZIP"}, "THIRD.ZIP"},
      {"transfer returned",
       nullptr,
       kFaultTransferReturned,
       {"FIRST.ZIP", "PLAIN.ZIP", "THIRD.ZIP"},
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Fresh();
    uploads = {"FIRST.ZIP", "PLAIN.ZIP", "THIRD.ZIP"};
    ASSERT_TRUE(RunKilledAt(row.step, 1, "Typed", row.inTransfer));
    EXPECT_TRUE(Exists(kMarker));
    EXPECT_FALSE(Exists(kRecord));
    EXPECT_FALSE(Exists("C:\\FILES\\FILES.BBS"));
    CallAgain("Typed");
    ExpectFiledOnce(row.filed, "", "");
    if (row.rejected.empty()) {
      EXPECT_TRUE(fs::is_empty(Host("C:\\BAD")));
    } else {
      EXPECT_TRUE(Exists("C:\\BAD\\" + row.rejected));
      EXPECT_EQ(Entries(Read("C:\\FILES\\FILES.BBS"), row.rejected), 0);
      EXPECT_EQ(Count(Read(kIndex), row.rejected), 0);
      EXPECT_FALSE(Exists("C:\\UP.1\\" + row.rejected));
    }
  }
}

// The power goes while a later copy of the record is appended: the copy is
// cut short. The whole copy before it holds, and the next call files the
// upload once.
TEST_F(CrashTable, ARecordCutShortKeepsItsWholeCopyBefore) {
  Fresh();
  uploads = {"PLAIN.ZIP"};
  ASSERT_TRUE(RunKilledAt(kStepDescribed, 1, "Typed"));
  std::string record = Read(kRecord);
  // The first copy, the one that marks the repack ended, the described one.
  ASSERT_EQ(Count(record, "\nend\n"), 3);
  {
    std::ofstream torn(Host(kRecord), std::ios::binary | std::ios::app);
    torn << record.substr(0, record.size() / 4);
  }

  CallAgain("Typed again", 1);
  std::string list = Read("C:\\FILES\\FILES.BBS");
  EXPECT_EQ(Entries(list, "PLAIN.ZIP"), 1);
  // The description of the whole copy, not asked again.
  EXPECT_NE(list.find("The archive PLAIN.ZIP"), std::string::npos);
  EXPECT_EQ(list.find("Typed again"), std::string::npos);
  EXPECT_EQ(Count(Read(kIndex), "PLAIN.ZIP"), 1);
  EXPECT_EQ(Count(Read("C:\\PB\\UPLOAD.LOG"), "Upload of PLAIN.ZIP "), 1);
  EXPECT_FALSE(Exists("C:\\UP.1\\PLAIN.ZIP"));
  EXPECT_FALSE(Exists(kRecord));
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
  CallAgain("Typed on the next call", 1);
  std::string list = Read("C:\\FILES\\FILES.BBS");
  EXPECT_EQ(Entries(list, "BARE.ZIP"), 1);
  EXPECT_NE(list.find("Typed on the next call"), std::string::npos);
  EXPECT_EQ(Count(Read("C:\\PB\\UPLOAD.LOG"), "Upload of BARE.ZIP "), 1);
  EXPECT_FALSE(Exists("C:\\UP.1\\BARE.ZIP"));
  EXPECT_FALSE(Exists(kMarker));
  EXPECT_FALSE(Exists(kRecord));
  ExpectFiledOnce({"BARE.ZIP"}, "", "");
}

}  // namespace
