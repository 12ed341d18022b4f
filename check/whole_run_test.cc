// A whole run of the module with real archivers and a real scanner: the
// configuration read from UPSIEVE.CFG, the dialogue, a transfer that stores
// four files, and each file meeting its own fate in the pipeline.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "host/scripted/real_programs.h"
#include "host/scripted/scenario.h"
#include "host/scripted/source_tree.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

using scripted::kPurgSiv;
using scripted::kSource;

// The pack template moves the files into the archive (zip -m), so that the
// test directory is empty again for the next upload.
constexpr const char* kConfig =
    "VERSION 2.10\n"
    "ULDIR C:\\UPLOAD\\\n"
    "TESTDIR C:\\UPTEST\\\n"
    "MOVEDIR C:\\FILES\\NEW\\\n"
    "BADDIR C:\\FILES\\BAD\\\n"
    "MAXAGE 01.01.95\n"
    "BANNER C:\\UPSIEVE\\BANNER.TXT\n"
    "SCANNER1 CLAMSCAN\n"
    "SCAN1PARA -r --no-summary -d C:\\UPSIEVE\\UPSIEVE.NDB\n"
    "ULAREA 1\n"
    "ADDUPLOADERNAME\n"
    "KILLFILE\nADVERT.TXT\nEND\n"
    "DESCFILE\nFILE_ID.DIZ\nEND\n"
    "UNCHECKED\n.TXT\nEND\n"
    "PROTOCOL\nZ\nZmodem\nRZ -B -Y\nEND\n"
    "PACKER\n.ZIP\nPKZIP.EXE\nUNZIP-TO\n-j -m -q *a *p*f\n-O\n-Z\nEND\n";

bool Available() {
  for (const char* tool : {"zip", "unzip", "clamscan"}) {
    if (!scripted::OnPath(tool)) return false;
  }
  return access(kPurgSiv.c_str(), X_OK) == 0;
}

TEST(WholeRun, EveryReceivedFileMeetsItsFate) {
  if (!Available()) GTEST_SKIP() << "zip, unzip, clamscan or PURG_SIV missing";
  scripted::Scenario s;
  s.WriteConfig(kConfig);
  s.WriteFile("C:\\PB\\FILESIDX.PB", "");
  s.WriteFile("C:\\UPSIEVE\\BANNER.TXT", "Our BBS\n");
  fs::copy_file(kSource + "/contrib/clamav/UPSIEVE.NDB",
                s.drives.HostPath('C', "UPSIEVE/UPSIEVE.NDB"));
  for (const char* dir : {"C:\\FILES\\NEW", "C:\\FILES\\BAD", "C:\\MAKE"}) s.MakeDirs(dir);

  // The uploads, made with the real zip.
  std::string make = s.drives.HostPath('C', "MAKE");
  s.WriteFile("C:\\MAKE\\PROG.EXE", "MZ harmless program");
  s.WriteFile("C:\\MAKE\\FILE_ID.DIZ", "A good tool\r\n version 2\r\n");
  s.WriteFile("C:\\MAKE\\ADVERT.TXT", "buy now");
  s.WriteFile("C:\\MAKE\\VIRUS.COM", "MZ UPSIEVE-TEST-SIGNATURE-7F3A9C");
  ASSERT_EQ(std::system(("cd '" + make +
                         "' && zip -q GOOD.ZIP PROG.EXE FILE_ID.DIZ ADVERT.TXT"
                         " && zip -q INFECTED.ZIP VIRUS.COM")
                            .c_str()),
            0);
  s.WriteFile("C:\\MAKE\\NOTZIP.ZIP", "these bytes are no archive");
  s.WriteFile("C:\\MAKE\\README.TXT", "plain text");

  auto real =
      scripted::RealPrograms(s.host, {{"UNZIP-TO", {kSource + "/contrib/adapters/unzip-to"}},
                                      {"PKZIP", {"zip"}},
                                      {"CLAMSCAN", {"clamscan"}},
                                      {"PURG_SIV", {kPurgSiv, true}}});
  s.host.onRun = [&](const std::string& line) {
    if (line.rfind("*Q*Z*X RZ ", 0) != 0) return real(line);
    for (const char* name : {"GOOD.ZIP", "INFECTED.ZIP", "NOTZIP.ZIP", "README.TXT"}) {
      fs::copy_file(make + "/" + name, s.drives.HostPath('C', std::string("UPLOAD.1/") + name));
    }
    // What a protocol may leave besides files: a directory of its own, and a
    // link to a file elsewhere.
    fs::create_directories(s.drives.HostPath('C', "UPLOAD.1/PROTODIR/INNER"));
    fs::copy_file(make + "/GOOD.ZIP", s.drives.HostPath('C', "UPLOAD.1/PROTODIR/INNER/GOOD.ZIP"));
    fs::create_symlink(make + "/GOOD.ZIP", s.drives.HostPath('C', "UPLOAD.1/LINKED.ZIP"));
    return 0;
  };
  s.host.AddKeys(" Z");     // the banner, protocol Z
  s.host.AddAnswer(false);  // no names before the upload
  s.host.AddAnswer(true);   // start
  s.host.AddAnswer(false);  // do not end the call
  s.host.AddKeys(" ");      // the key after the archive that cannot be unpacked
  s.host.AddLine("Read me first");
  s.host.AddLine("");

  s.Run();

  std::string list = s.ReadFile("C:\\FILES\\NEW\\FILES.BBS");
  EXPECT_THAT(list, HasSubstr("GOOD.ZIP     [00] A good tool\r\n"
                              " + version 2\r\n"
                              " +[Uploader : John Doe]\r\n"));
  EXPECT_THAT(list, HasSubstr("README.TXT   [00] Read me first\r\n"
                              " +[Uploader : John Doe]\r\n"));
  EXPECT_THAT(list, Not(HasSubstr("INFECTED")));
  EXPECT_THAT(list, Not(HasSubstr("NOTZIP")));
  // zip names it GOOD.zip on the host; the DOS layer sees GOOD.ZIP.
  std::string good = s.host.machine().HostPath("C:\\FILES\\NEW\\GOOD.ZIP");
  EXPECT_TRUE(fs::exists(good));
  EXPECT_TRUE(s.Exists("C:\\FILES\\NEW\\README.TXT"));
  // The uploads shared the node's pack directory; the run's end removed it.
  EXPECT_FALSE(s.Exists("C:\\FILES\\NEW\\~SP00001"));
  EXPECT_TRUE(s.Exists("C:\\FILES\\BAD\\INFECTED.ZIP"));
  EXPECT_TRUE(s.Exists("C:\\FILES\\BAD\\NOTZIP.ZIP"));
  EXPECT_TRUE(fs::is_empty(s.drives.HostPath('C', "UPLOAD.1")));
  EXPECT_TRUE(fs::exists(make + "/GOOD.ZIP"));
  EXPECT_THAT(list, Not(HasSubstr("LINKED")));
  EXPECT_EQ(list.find("GOOD.ZIP"), list.rfind("GOOD.ZIP"));
  std::string log = s.ReadFile("C:\\UPSIEVE\\SIV_29.LOG");
  EXPECT_THAT(log, HasSubstr("removed from receive dir : C:\\UPLOAD.1\\PROTODIR (not a file)"));
  EXPECT_THAT(log, HasSubstr("removed from receive dir : C:\\UPLOAD.1\\LINKED.ZIP (not a file)"));
  std::string index = s.ReadFile("C:\\PB\\FILESIDX.PB");
  EXPECT_THAT(index, HasSubstr("GOOD.ZIP"));
  EXPECT_THAT(index, HasSubstr("README.TXT"));
  EXPECT_THAT(index, Not(HasSubstr("INFECTED")));
  EXPECT_EQ(s.host.user.uploads, 2);

  std::string listing = make + "/listing.txt";
  ASSERT_EQ(std::system(("unzip -Z1 '" + good + "' > '" + listing + "'").c_str()), 0);
  EXPECT_THAT(s.ReadFile("C:\\MAKE\\listing.txt"), HasSubstr("PROG.EXE"));
  EXPECT_THAT(s.ReadFile("C:\\MAKE\\listing.txt"), Not(HasSubstr("ADVERT.TXT")));
}

}  // namespace
