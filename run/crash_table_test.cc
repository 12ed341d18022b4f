// The crash table of filing: a run killed at every step boundary of filing
// an upload, and inside the transfer, then the caller's next call. Whatever
// the boundary, each upload ends exactly once in MOVEDIR with one list entry,
// one index record, one UPLOAD.LOG line and one count in the caller's stored
// record, and nothing stays behind: no received copy, no marker, no filing
// record; a repacked one carries the banner comment. Plain, unchecked
// (received on MOVEDIR's drive or on another) and private uploads, alone and
// as the second of a batch of three. Real zip and unzip; the transfer stores
// ready archives.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "check/fault_point.h"
#include "check/filing_record.h"
#include "core/catalogue.h"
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

// A small tmpfs over `dir` while it lives, so that BADDIR is a file system
// of its own; a mount refused (not root) leaves `dir` as it was.
class TmpfsOver {
 public:
  explicit TmpfsOver(const std::string& dir)
      : dir_(dir),
        mounted_(mount("upsieve-bad", dir.c_str(), "tmpfs", 0, "size=4m") == 0),
        error_(mounted_ ? 0 : errno) {}
  ~TmpfsOver() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  TmpfsOver(const TmpfsOver&) = delete;
  TmpfsOver& operator=(const TmpfsOver&) = delete;
  bool mounted() const { return mounted_; }
  int error() const { return error_; }

 private:
  std::string dir_;
  bool mounted_;
  int error_;
};

class CrashTable : public filingtest::FilingBbs {
 protected:
  void SetUp() override {
    for (const char* tool : {"zip", "unzip"}) {
      if (!scripted::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    s.drives.Map(s.host.machine(), 'D');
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
      if (line.find(" RZ ") != std::string::npos) {
        Receive();
        return 0;
      }
      const char* killInBanner = std::getenv("UPSIEVE_KILL_IN_BANNER");
      if (line.find(" -z<") != std::string::npos && killInBanner != nullptr &&
          ++bannerRuns == std::atoi(killInBanner)) {
        KilledInRewrite(line);
      }
      return real(line);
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

  // zip sets the banner by writing the archive anew beside it, unlinking the
  // archive and renaming the copy to its name: UPSIEVE_KILL_IN_BANNER=n kills
  // the run in the n-th banner program, between the unlink and the rename.
  void KilledInRewrite(const std::string& line) {
    std::istringstream words(line);
    std::string word;
    while (words >> word && word != "PKZIP.EXE") {
    }
    words >> word;
    std::string archive = Host(word);
    fs::copy_file(archive, fs::path(archive).parent_path() / "zi4Kx2Qa");
    fs::remove(archive);
    raise(SIGKILL);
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

  // A BBS with nothing filed; MOVEDIR on drive D: when `acrossDrives`, else
  // on C: with the receive directory.
  void Fresh(bool acrossDrives = false) {
    s.host.ClearScript();
    bannerRuns = 0;
    files = acrossDrives ? "D:\\FILES" : "C:\\FILES";
    s.WriteConfig(Config(files + "\\"));
    for (const char* dir :
         {"C:\\FILES", "D:\\FILES", "C:\\BAD", "D:\\BAD", "C:\\UP.1", "C:\\TEST.1"}) {
      fs::remove_all(Host(dir));
    }
    for (const char* dir : {"C:\\BAD", "C:\\UP.1"}) s.MakeDirs(dir);
    fs::create_directories(Host(files));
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
  // the transfer as `inTransfer` says; true when the kill came. `fileLimit`:
  // the size no file of the run may grow beyond (RLIMIT_FSIZE, SIGXFSZ
  // ignored, so that the write fails).
  bool RunKilledAt(uint32_t step, int hit, const std::string& typed,
                   const char* inTransfer = nullptr, rlim_t fileLimit = RLIM_INFINITY) {
    pid_t pid = fork();
    if (pid == 0) {
      if (fileLimit != RLIM_INFINITY) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = fileLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      setenv("UPSIEVE_FAULT_STEP", std::to_string(step).c_str(), 1);
      setenv("UPSIEVE_FAULT_HIT", std::to_string(hit).c_str(), 1);
      if (inTransfer) setenv("UPSIEVE_KILL_IN_TRANSFER", inTransfer, 1);
      ScriptUpload(typed);
      s.Run();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    AwaitNodeFree();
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

  // The comment of a ZIP archive as unzip shows it.
  std::string ZipComment(const std::string& dosPath) {
    std::string out = s.drives.Root() + "/comment.txt";
    std::string line = "unzip -z '" + Host(dosPath) + "' > '" + out + "' 2>/dev/null";
    if (std::system(line.c_str()) != 0) return "not a zip archive";
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A file on any drive.
  void Put(const std::string& dosPath, const std::string& text) {
    std::ofstream(Host(dosPath), std::ios::binary | std::ios::trunc) << text;
  }

  // Each of `filed` once in MOVEDIR, listed, indexed, logged and counted
  // (its kilobytes as received), a ZIP with the banner comment; `victim` in
  // MOVEDIR's `victimList`, the others in FILES.BBS. Nothing else counted, nothing left
  // on the node.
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
      std::string list = files + "\\" + (name == victim ? victimList : "FILES.BBS");
      EXPECT_TRUE(Exists(files + "\\" + name));
      if (name.ends_with(".ZIP")) {
        EXPECT_NE(ZipComment(files + "\\" + name).find("Our BBS"), std::string::npos);
      }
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
    EXPECT_FALSE(Exists(files + "\\~SP00001"));
  }

  // BADDIR: on drive D: beside MOVEDIR when `onDriveD`, else C:\BAD.
  static std::string BadDir(bool onDriveD) { return onDriveD ? "D:\\BAD" : "C:\\BAD"; }

  // The put-aside of an upload whose list entry does not fit: FILES.BBS
  // filled up to the file size limit of the run, which is killed at `step`
  // inside the put-aside. `onDriveD`: MOVEDIR and BADDIR on drive D:, the
  // received file on C:, so that the repacked archive goes to BADDIR instead
  // of the received file. `nameTaken`: another node files a file of the
  // name, once the put-aside has freed it in MOVEDIR, before the next call.
  // The caller's next call, with room again, must leave the upload once in
  // BADDIR and nowhere else, leave the other node's file as it is, and say
  // why the upload was not filed.
  void ExpectPutAsideOnceAfterKillAt(const std::string& upload, uint32_t step, bool onDriveD,
                                     bool nameTaken = false) {
    constexpr rlim_t kLimit = 64 * 1024;
    const std::string bad = BadDir(onDriveD);
    std::string config = Config(files + "\\");
    config.replace(config.find("BADDIR C:\\BAD"), 13, "BADDIR " + bad);
    s.WriteConfig(config);
    fs::create_directories(Host(bad));
    fs::remove(Host("C:\\UPSIEVE\\SIV_29.LOG"));
    const std::string list = files + "\\FILES.BBS";
    const std::string old = "OLD.ZIP      [00] An old file\r\n";
    std::string full;
    while (full.size() + old.size() <= kLimit - 8) full += old;
    full += std::string(kLimit - 8 - full.size() - 2, '-') + "\r\n";
    Put(list, full);
    uploads = {upload};
    ASSERT_TRUE(RunKilledAt(step, 1, "Typed", nullptr, kLimit));
    ASSERT_TRUE(Exists(kRecord));
    const std::string foreign = "a file filed by node 2";
    if (nameTaken) {
      ASSERT_FALSE(Exists(files + "\\" + upload));
      Put(files + "\\" + upload, foreign);
      full += upload + std::string(16 - upload.size(), ' ') + "Node 2\r\n";
      Put(list, full);
    }

    s.host.output.clear();
    s.host.ClearScript();
    s.host.AddKeys(" T        ");  // the notice, then the recovery menu
    s.Run();
    EXPECT_NE(s.host.output.find(MSG_DISK_FULL), std::string::npos);
    EXPECT_NE(s.Log().find("put-aside of " + upload + " finished, not filed"), std::string::npos)
        << s.Log();
    std::set<std::string> inBad;
    for (const auto& entry : fs::directory_iterator(Host(bad))) {
      inBad.insert(entry.path().filename().string());
    }
    EXPECT_EQ(inBad, std::set<std::string>{upload});
    if (onDriveD) {
      EXPECT_NE(ZipComment(bad + "\\" + upload).find("Our BBS"), std::string::npos);
    } else {
      EXPECT_EQ(Read(bad + "\\" + upload), Read("C:\\MAKE\\" + upload));
    }
    std::set<std::string> inFiles;
    for (const auto& entry : fs::directory_iterator(Host(files))) {
      inFiles.insert(entry.path().filename().string());
    }
    std::set<std::string> filed = {"FILES.BBS"};
    if (nameTaken) {
      filed.insert(upload);
      EXPECT_EQ(Read(files + "\\" + upload), foreign);
    }
    EXPECT_EQ(inFiles, filed);
    EXPECT_TRUE(Read(list) == full) << "the list changed";
    EXPECT_EQ(Read(kIndex), "");
    EXPECT_EQ(Count(Read("C:\\PB\\UPLOAD.LOG"), "Upload of " + upload), 0);
    EXPECT_TRUE(s.host.CountsOnDisk().empty());
    EXPECT_TRUE(fs::is_empty(Host("C:\\UP.1")));
    EXPECT_FALSE(Exists(kMarker));
    EXPECT_FALSE(Exists(kRecord));
  }

  std::vector<std::string> uploads;
  std::string files = "C:\\FILES";  // MOVEDIR
  int bannerRuns = 0;               // banner programs run by this process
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
    bool acrossDrives = false;  // MOVEDIR on another drive than the received file
  } kinds[] = {
      {"plain", {"PLAIN.ZIP"}, "PLAIN.ZIP", "PLAIN.ZIP", "Typed", "FILES.BBS"},
      {"unchecked", {"NOTES.TXT"}, "NOTES.TXT", "NOTES.TXT", "Typed", "FILES.BBS"},
      {"unchecked across drives",
       {"NOTES.TXT"},
       "NOTES.TXT",
       "NOTES.TXT",
       "Typed",
       "FILES.BBS",
       true},
      {"private", {"BARE.ZIP"}, "BARE.ZIP", "BARE.ZIP", "/For the sysop", "FILES.PVT"},
      {"second of three",
       {"FIRST.ZIP", "PLAIN.ZIP", "THIRD.ZIP"},
       "PLAIN.ZIP",
       "PLAIN.ZIP",
       "Typed",
       "FILES.BBS"},
  };
  for (const Kind& kind : kinds) {
    for (uint32_t step : steps) {
      // An unchecked upload renamed on one drive is neither packed nor copied.
      if ((step & kStepPacked) != 0 && kind.batch[0] == "NOTES.TXT" && !kind.acrossDrives) continue;
      SCOPED_TRACE(std::string(kind.what) + ", killed at step " + std::to_string(step));
      Fresh(kind.acrossDrives);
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
    bool acrossDrives = false;  // unchecked and copied, not renamed
  } rows[] = {
      {"PLAIN.ZIP", 0},
      {"PLAIN.ZIP", kStepNotMarked | kStepPacked},
      {"PLAIN.ZIP", kStepPacked},
      {"NOTES.TXT", 0},  // unchecked, moved within one drive
      {"NOTES.TXT", 0, true},
      {"NOTES.TXT", kStepNotMarked | kStepPacked, true},
      {"NOTES.TXT", kStepPacked, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name + " killed at step " + std::to_string(row.step) +
                 (row.acrossDrives ? " across drives" : ""));
    Fresh(row.acrossDrives);
    const std::string filed = files + "\\" + row.name;
    const std::string list = files + "\\FILES.BBS";
    const std::string entry = row.name + std::string(16 - row.name.size(), ' ') + "Node 2\r\n";
    uploads = {row.name};
    ASSERT_TRUE(RunKilledAt(row.step, 1, "Typed"));
    ASSERT_FALSE(Exists(filed));
    Put(filed, foreign);
    Put(list, entry);

    CallAgain("Typed");
    EXPECT_EQ(Read(filed), foreign);
    EXPECT_EQ(Read(list), entry);
    EXPECT_EQ(Read(kIndex), "");
    EXPECT_TRUE(s.host.CountsOnDisk().empty());
    EXPECT_FALSE(Exists("C:\\UP.1\\" + row.name));
    EXPECT_FALSE(Exists(files + "\\~SP00001"));
    EXPECT_FALSE(Exists(kMarker));
    EXPECT_FALSE(Exists(kRecord));
  }
}

// The banner is set on the packed archive in the node's pack directory, before
// the archive takes its filed name. Killed while the banner program rewrites
// it (between zip's unlink of the archive and its rename of the new copy), the
// next call finds only the pack directory and checks the upload again; killed
// right after the archive took its name, it finishes the filing. Either way
// the upload is filed once, with its comment.
TEST_F(CrashTable, AKillAroundTheBannerEndsFiledOnceWithTheComment) {
  constexpr uint32_t kNoStep = 0xFFFF;  // no fault point kills
  struct Row {
    const char* what;
    std::vector<std::string> batch;
    uint32_t step;
    bool inBanner;  // the banner program is killed in its rewrite
  } rows[] = {
      {"banner program killed", {"PLAIN.ZIP"}, kNoStep, true},
      {"banner program killed, second of three",
       {"FIRST.ZIP", "PLAIN.ZIP", "THIRD.ZIP"},
       kNoStep,
       true},
      {"archive just named", {"PLAIN.ZIP"}, kStepNotMarked | kStepInMoveDir, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Fresh();
    uploads = row.batch;
    // The victim's banner: the second one when it is second.
    if (row.inBanner) setenv("UPSIEVE_KILL_IN_BANNER", row.batch.size() > 1 ? "2" : "1", 1);
    ASSERT_TRUE(RunKilledAt(row.step, 1, "Typed"));
    unsetenv("UPSIEVE_KILL_IN_BANNER");
    EXPECT_TRUE(Exists(kMarker));

    CallAgain("Typed");
    ExpectFiledOnce(row.batch, "", "");
    EXPECT_TRUE(fs::is_empty(Host("C:\\BAD")));
  }
}

// A record of an older build, which set the banner on the filed archive after
// its list entry, lacks the banner mark. Its recovery does not rewrite the
// filed archive in place, the moment that could lose it, and files it once;
// an archive that such a rewrite lost keeps the upload with its received copy.
TEST_F(CrashTable, ARecordWithoutTheBannerMarkLeavesTheFiledArchiveAsItIs) {
  for (bool archiveLost : {false, true}) {
    SCOPED_TRACE(archiveLost ? "archive lost" : "archive there");
    Fresh();
    uploads = {"PLAIN.ZIP"};
    ASSERT_TRUE(RunKilledAt(kStepNotMarked | kStepListed, 1, "Typed"));
    // Every copy of the record as an older build wrote it.
    std::istringstream lines(Read(kRecord));
    std::string older;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("steps ")) {
        uint32_t steps = static_cast<uint32_t>(std::stoul(line.substr(6)));
        // An older build also marked the upload in MOVEDIR with its description.
        if (steps & kStepDescribed) steps |= kStepInMoveDir;
        line = "steps " + std::to_string(steps & ~uint32_t{kStepBanner});
      }
      older += line + "\n";
    }
    Put(kRecord, older);
    std::string archive = Read("C:\\FILES\\PLAIN.ZIP");
    if (archiveLost) fs::remove(Host("C:\\FILES\\PLAIN.ZIP"));

    s.host.runs.clear();
    CallAgain("Typed");
    for (const scripted::ProgramRun& run : s.host.runs) {
      EXPECT_EQ(run.line.find(" -z"), std::string::npos) << run.line;
    }
    if (!archiveLost) {
      EXPECT_EQ(Read("C:\\FILES\\PLAIN.ZIP"), archive);
      ExpectFiledOnce({"PLAIN.ZIP"}, "", "");
      continue;
    }
    EXPECT_TRUE(Exists("C:\\UP.1\\PLAIN.ZIP"));
    EXPECT_TRUE(Exists(kRecord));
    EXPECT_TRUE(Exists(kMarker));
    EXPECT_EQ(Read(kIndex), "");
    EXPECT_TRUE(s.host.CountsOnDisk().empty());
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

// BADDIR on a file system of its own (a tmpfs mounted over C:\BAD; root
// only), which no rename from the receive directory reaches: a rejected
// upload is copied there. Killed at each point of the copy, the next call
// leaves it once in BADDIR, under the free name it would have had, and
// nothing in the receive directory or in the node's directory in BADDIR.
TEST_F(CrashTable, AKillInTheCopyToAnotherFileSystemLeavesTheRejectionOnceInBadDir) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "mounting a tmpfs over BADDIR needs root";
  }
  const std::string data = std::string("PK\x03\x04", 4) + " no archive at all";
  Put("C:\\MAKE\\BROKEN.ZIP", data);
  struct Row {
    uint32_t step;
    bool nameTaken;  // BADDIR holds a BROKEN.ZIP before
  } rows[] = {
      {kFaultBadCopyWritten, false}, {kFaultBadCopyWhole, false}, {kFaultBadCopySourceGone, false},
      {kFaultBadCopyStored, false},  {kFaultBadCopyWhole, true},  {kFaultBadCopySourceGone, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("killed at " + std::to_string(row.step) + (row.nameTaken ? ", name taken" : ""));
    Fresh();
    const std::string bad = Host("C:\\BAD");
    TmpfsOver tmpfs(bad);
    if (!tmpfs.mounted()) GTEST_SKIP() << "tmpfs mount refused: " << std::strerror(tmpfs.error());
    if (row.nameTaken) Put("C:\\BAD\\BROKEN.ZIP", "an older rejection");
    uploads = {"BROKEN.ZIP"};
    ASSERT_TRUE(RunKilledAt(row.step, 1, "Typed"));

    CallAgain("Typed");
    std::set<std::string> inBad;
    for (const auto& entry : fs::directory_iterator(bad)) {
      inBad.insert(entry.path().filename().string());
    }
    std::string stored = row.nameTaken ? "BROKEN~1.ZIP" : "BROKEN.ZIP";
    std::set<std::string> expected = {stored};
    if (row.nameTaken) expected.insert("BROKEN.ZIP");
    EXPECT_EQ(inBad, expected);
    EXPECT_EQ(Read("C:\\BAD\\" + stored), data);
    if (row.nameTaken) {
      EXPECT_EQ(Read("C:\\BAD\\BROKEN.ZIP"), "an older rejection");
    }
    EXPECT_TRUE(fs::is_empty(Host("C:\\UP.1")));
    EXPECT_FALSE(Exists(kMarker));
    EXPECT_FALSE(Exists(kRecord));
  }
}

// An upload whose list entry does not fit on the disk is put aside into
// BADDIR. A run killed inside the put-aside (its mark just in the record,
// the file just moved, its branch's delete done) leaves it to the next call,
// which finishes the put-aside and files nothing: repacked (the received file
// goes to BADDIR, or the archive when BADDIR is on another drive than the
// received file) and unchecked (from MOVEDIR).
TEST_F(CrashTable, AKillWhileAnUnlistedUploadIsPutAsideLeavesItOnceInBadDir) {
  struct Row {
    std::string upload;
    bool onDriveD;  // MOVEDIR and BADDIR on D:, away from the received file
  } rows[] = {{"PLAIN.ZIP", false}, {"PLAIN.ZIP", true}, {"NOTES.TXT", false}};
  for (const Row& row : rows) {
    for (uint32_t step : {uint32_t{kStepPutAside}, kFaultPutAsideMoved, kFaultPutAsideDeleted}) {
      SCOPED_TRACE(row.upload + (row.onDriveD ? ", MOVEDIR and BADDIR on D:" : "") +
                   ", killed at " + std::to_string(step));
      Fresh(row.onDriveD);
      ExpectPutAsideOnceAfterKillAt(row.upload, step, row.onDriveD);
    }
  }
}

// Once the put-aside has freed the upload's name in MOVEDIR, another node
// may file a file of that name before the killed node's next call. That
// call takes the other node's file for no part of the put-aside: it stays
// where it is, listed, and the upload is once in BADDIR.
TEST_F(CrashTable, ANameFreedByAPutAsideAndTakenMeanwhileStaysTheOtherNodes) {
  struct Row {
    std::string upload;
    uint32_t step;
    bool onDriveD;
  } rows[] = {
      {"NOTES.TXT", kFaultPutAsideMoved, false},    // moved from MOVEDIR
      {"PLAIN.ZIP", kFaultPutAsideDeleted, false},  // the filed archive deleted
      {"PLAIN.ZIP", kFaultPutAsideMoved, true},     // the filed archive moved
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.upload + ", killed at " + std::to_string(row.step));
    Fresh(row.onDriveD);
    ExpectPutAsideOnceAfterKillAt(row.upload, row.step, row.onDriveD, /*nameTaken=*/true);
  }
}

// The same with BADDIR on a file system of its own (a tmpfs; root only): the
// put-aside copies the file there through the node's directory in BADDIR,
// and the kill comes while the copy is whole there and its source not yet
// deleted, right after that delete, or once the copy has its name. The next
// call keeps the copy or its source, never both, and never neither.
TEST_F(CrashTable, AKillInAPutAsideCopyToAnotherFileSystemLeavesItOnceInBadDir) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "mounting a tmpfs over BADDIR needs root";
  }
  struct Row {
    std::string upload;
    bool onDriveD;  // MOVEDIR and BADDIR on D:, away from the received file
  } rows[] = {{"PLAIN.ZIP", false}, {"PLAIN.ZIP", true}, {"NOTES.TXT", false}};
  for (const Row& row : rows) {
    for (uint32_t step : {kFaultBadCopyWhole, kFaultBadCopySourceGone, kFaultBadCopyStored}) {
      SCOPED_TRACE(row.upload + (row.onDriveD ? ", MOVEDIR and BADDIR on D:" : "") +
                   ", killed at " + std::to_string(step));
      Fresh(row.onDriveD);
      const std::string bad = Host(BadDir(row.onDriveD));
      fs::create_directories(bad);
      TmpfsOver tmpfs(bad);
      if (!tmpfs.mounted()) GTEST_SKIP() << "tmpfs mount refused: " << std::strerror(tmpfs.error());
      ExpectPutAsideOnceAfterKillAt(row.upload, step, row.onDriveD);
    }
  }
}

// The power goes while a later copy of the record is appended: the copy is
// cut short. The whole copy before it holds, and the next call files the
// upload once. A description the check found goes with the "packed" mark,
// one the caller typed in a copy of its own.
TEST_F(CrashTable, ARecordCutShortKeepsItsWholeCopyBefore) {
  struct Case {
    const char* upload;
    int copies;  // the first, the one that marks the repack ended, the described one
    const char* description;
  } cases[] = {{"PLAIN.ZIP", 2, "The archive PLAIN.ZIP"}, {"BARE.ZIP", 3, "Typed"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upload);
    Fresh();
    uploads = {c.upload};
    ASSERT_TRUE(RunKilledAt(kStepDescribed, 1, "Typed"));
    std::string record = Read(kRecord);
    ASSERT_EQ(Count(record, "\nend\n"), c.copies);
    {
      std::ofstream torn(Host(kRecord), std::ios::binary | std::ios::app);
      torn << record.substr(0, record.size() / 4);
    }

    CallAgain("Typed again", 1);
    std::string list = Read("C:\\FILES\\FILES.BBS");
    EXPECT_EQ(Entries(list, c.upload), 1);
    // The description of the whole copy, not asked again.
    EXPECT_NE(list.find(c.description), std::string::npos);
    EXPECT_EQ(list.find("Typed again"), std::string::npos);
    EXPECT_EQ(Count(Read(kIndex), c.upload), 1);
    EXPECT_EQ(Count(Read("C:\\PB\\UPLOAD.LOG"), std::string("Upload of ") + c.upload + " "), 1);
    EXPECT_FALSE(Exists(std::string("C:\\UP.1\\") + c.upload));
    EXPECT_FALSE(Exists(kRecord));
  }
}

// Killed between MOVEDIR and the description step, the next call takes the
// FILE_ID.DIZ lines the check found from the record's first write and does
// not ask the caller to type a description.
TEST_F(CrashTable, ADescriptionFoundByTheCheckIsNotAskedForAgain) {
  for (uint32_t step : {uint32_t{kStepInMoveDir}, kStepNotMarked | kStepDescribed}) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    Fresh();
    uploads = {"PLAIN.ZIP"};
    ASSERT_TRUE(RunKilledAt(step, 1, "Typed"));

    CallAgain("Typed again", 1);
    std::string list = Read("C:\\FILES\\FILES.BBS");
    EXPECT_NE(list.find("The archive PLAIN.ZIP"), std::string::npos);
    EXPECT_EQ(list.find("Typed again"), std::string::npos);
    ExpectFiledOnce({"PLAIN.ZIP"}, "", "");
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

// An accepted upload is filed while the next one unpacks: what the caller
// sees and gets stays in the order of one upload after the other. Each
// upload's statistics line and closing wait come before the next upload's
// name on the status screen, its messages before the next one's.
TEST_F(CrashTable, AnUploadFiledBehindTheNextShowsAndSendsEverythingInTurn) {
  Fresh();
  s.WriteConfig(Config() + "SYSOPAREA 1\nUSERAREA 2\n");
  uploads = {"FIRST.ZIP", "PLAIN.ZIP", "THIRD.ZIP"};
  ScriptUpload("Typed");
  s.Run();
  const std::string& out = s.host.output;
  size_t at = 0;
  for (const std::string& name : uploads) {
    SCOPED_TRACE(name);
    const std::string size = std::to_string(fs::file_size(Host("C:\\MAKE\\" + name)));
    for (const std::string& step :
         {name + size, std::string("\x03") + MSG_INDEX_UPDATING, std::string(MSG_DONE),
          std::string(MSG_UPDATING_STATISTICS), "\n\n   " + std::string(MSG_WAIT) + "\n"}) {
      size_t next = out.find(step, at);
      ASSERT_NE(next, std::string::npos) << "missing or out of turn: " << step;
      at = next + step.size();
    }
  }
  ASSERT_EQ(s.host.messages.size(), 6u);
  for (size_t i = 0; i < uploads.size(); ++i) {
    EXPECT_NE(s.host.messages[2 * i].body.find(uploads[i]), std::string::npos) << i;
  }
  ExpectFiledOnce(uploads, "", "");
}

// The end of a filing behind (its received copy and record) is still
// pending when the next upload is rejected before its own filing: the one
// after that still has its name on the status screen before its rejection.
TEST_F(CrashTable, AScreenAfterARejectionFollowsTheUploadStillEnding) {
  Fresh();
  // Checked in the order of their names.
  s.WriteFile("C:\\MAKE\\GARBLED.ZIP", "PK\x03\x04 not a whole archive");
  s.WriteFile("C:\\MAKE\\ODD.XYZ", "no packer takes this");
  uploads = {"FIRST.ZIP", "GARBLED.ZIP", "ODD.XYZ"};
  ScriptUpload("Typed");
  s.Run();
  const std::string& out = s.host.output;
  size_t shown = out.find("ODD.XYZ" + std::to_string(fs::file_size(Host("C:\\MAKE\\ODD.XYZ"))));
  size_t refused = out.rfind(MSG_CANNOT_DECOMPRESS);
  ASSERT_NE(shown, std::string::npos);
  ASSERT_NE(refused, std::string::npos);
  EXPECT_LT(shown, refused);
  EXPECT_EQ(Count(out, MSG_CANNOT_DECOMPRESS), 2);
  EXPECT_EQ(Entries(Read("C:\\FILES\\FILES.BBS"), "FIRST.ZIP"), 1);
  EXPECT_FALSE(Exists(kRecord));
}

// A caller who hangs up while the next upload unpacks: the upload filed
// behind it has its disk steps done; the count, the messages and the rest
// are his next call's, which files it once and checks the others.
TEST_F(CrashTable, AHangUpDuringTheNextUnpackLeavesTheUploadBehindToTheNextCall) {
  Fresh();
  uploads = {"FIRST.ZIP", "PLAIN.ZIP", "THIRD.ZIP"};
  auto run = s.host.onRun;
  s.host.onRun = [this, run](const std::string& line) {
    int code = run(line);
    if (line.find("UNZIP-TO") != std::string::npos && line.find("PLAIN.ZIP") != std::string::npos)
      s.host.callerGone = true;
    return code;
  };
  ScriptUpload("Typed");
  EXPECT_EQ(s.Run(), kEntryCallerGone);
  EXPECT_TRUE(Exists(kMarker));
  EXPECT_TRUE(Exists(kRecord));
  EXPECT_EQ(Entries(Read("C:\\FILES\\FILES.BBS"), "FIRST.ZIP"), 1);
  EXPECT_TRUE(s.host.CountsOnDisk().empty());

  s.host.callerGone = false;  // he calls again
  s.host.onRun = run;
  CallAgain("Typed");
  ExpectFiledOnce(uploads, "", "");
}

// The next caller on the node is mostly someone else: his run finishes the
// upload killed after its typed description, and the list's uploader line,
// the log line, both messages and the count name the caller who uploaded it,
// not him. His run killed after the count, the next one counts nothing again.
TEST_F(CrashTable, AnotherCallersRunFilesTheUploadAsTheUploaders) {
  Fresh();
  s.WriteConfig(Config() + "SYSOPAREA 1\nUSERAREA 2\nADDUPLOADERNAME\n");
  uploads = {"BARE.ZIP"};
  const std::string uploader = s.host.user.name;
  ASSERT_TRUE(RunKilledAt(kStepDescribed, 1, "Typed"));

  std::snprintf(s.host.user.name, sizeof s.host.user.name, "%s", "Other Caller");
  auto otherCallerRuns = [this] {
    s.host.output.clear();
    s.host.ClearScript();
    s.host.messages.clear();
    s.host.AddKeys(" -");  // the banner, then he quits at the protocol menu
    s.Run();
  };
  pid_t pid = fork();
  if (pid == 0) {
    setenv("UPSIEVE_FAULT_STEP", std::to_string(kStepNotMarked | kStepCounted).c_str(), 1);
    otherCallerRuns();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  AwaitNodeFree();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  otherCallerRuns();
  std::string log = Read("C:\\PB\\UPLOAD.LOG");
  EXPECT_EQ(Count(log, "Upload of BARE.ZIP      by " + uploader + "\r\n"), 1) << log;
  ASSERT_EQ(s.host.messages.size(), 2u);
  EXPECT_NE(s.host.messages[0].body.find("durch " + uploader + "\n"), std::string::npos);
  EXPECT_EQ(s.host.messages[1].to, uploader);
  EXPECT_NE(s.host.messages[1].body.find(uploader), std::string::npos);
  std::string list = Read("C:\\FILES\\FILES.BBS");
  EXPECT_EQ(Count(list, "Typed\r\n +[Uploader : " + uploader + "]\r\n"), 1) << list;
  EXPECT_EQ(list.find("Other Caller"), std::string::npos) << list;
  ExpectFiledOnce({"BARE.ZIP"}, "", "");
  for (const scripted::CountedUpload& c : s.host.CountsOnDisk()) EXPECT_EQ(c.caller, uploader);
}

// The rest of a batch that a kill cut off is neither checked for the next
// caller, who is someone else, nor lost: his run puts it into BADDIR for the
// sysop, after it has finished the recorded upload.
TEST_F(CrashTable, AnotherCallersRunPutsTheRestOfTheBatchAside) {
  Fresh();
  uploads = {"FIRST.ZIP", "PLAIN.ZIP", "THIRD.ZIP"};
  const std::string third = Read("C:\\MAKE\\THIRD.ZIP");
  ASSERT_TRUE(RunKilledAt(kStepListed, 2, "Typed"));
  ASSERT_TRUE(Exists("C:\\UP.1\\THIRD.ZIP"));

  std::snprintf(s.host.user.name, sizeof s.host.user.name, "%s", "Other Caller");
  s.host.output.clear();
  s.host.ClearScript();
  s.host.AddKeys(" -");  // the banner, then he quits at the protocol menu
  s.Run();
  ExpectFiledOnce({"FIRST.ZIP", "PLAIN.ZIP"}, "", "");
  EXPECT_EQ(Entries(Read("C:\\FILES\\FILES.BBS"), "THIRD.ZIP"), 0);
  EXPECT_EQ(Read("C:\\BAD\\THIRD.ZIP"), third);
  EXPECT_TRUE(fs::is_empty(Host("C:\\UP.1")));
  EXPECT_FALSE(Exists(kRecord));
}

}  // namespace
