// Fingerprints of unpacked archives: the same files packed by another archiver,
// in another order or with other dates give the same one; a changed byte,
// name or member gives another.
#include "content/content_fingerprint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "dos/test_drives.h"

namespace {

namespace fs = std::filesystem;

// The build has to define this macro as the root of the source tree; the adapter scripts are run
// from below it.
const std::string kSource = UPSIEVE_TEST_SOURCE_DIR;

class FingerprintTest : public dos::DosDrives {
 protected:
  // Lays out the members below C:\MAKE, made fresh.
  void Lay(const std::vector<std::pair<std::string, std::string>>& members) {
    // Whatever an earlier Lay left behind would count as members, so the directory goes first.
    // Without this the case with a member less would still find the old file.
    fs::remove_all(C("MAKE"));
    fs::create_directories(C("MAKE"));
    for (const auto& [name, data] : members) {
      // A name may hold a subdirectory: for DATA/TABLE.DAT this makes DATA before the file is
      // written.
      fs::create_directories(fs::path(C("MAKE/" + name)).parent_path());
      MakeFile(C("MAKE/" + name), data);
    }
  }
  // The output is thrown away, so the exit status alone decides. ASSERT_EQ leaves only this
  // helper; the calling test goes on with the failure recorded.
  void Shell(const std::string& command) {
    std::string line = "cd '" + C("MAKE") + "' && " + command + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << command;
  }
  // Unpacks an archive of C:\MAKE with its adapter into C:\<dir>.
  void Unpack(const std::string& adapter, const std::string& archive, const std::string& dir) {
    std::string line = "'" + kSource + "/contrib/adapters/" + adapter + "' X '" +
                       C("MAKE/" + archive) + "' '" + C(dir) + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << adapter;
  }
  std::optional<ContentFingerprint> Of(const std::string& dir,
                                       const std::vector<std::string>& leftOut = {}) {
    // FingerprintTree wants a DOS path with a backslash at its end, so FROMZIP becomes
    // C:\FROMZIP\.
    return FingerprintTree("C:\\" + dir + "\\", leftOut);
  }
};

const std::vector<std::pair<std::string, std::string>> kTool = {
    {"TOOL.EXE", "MZ the tool"}, {"README.TXT", "How to use it\r\n"}, {"DATA/TABLE.DAT", "1 2 3"}};

TEST_F(FingerprintTest, SameContentInZipArjAnd7zGivesTheSameFingerprint) {
  // GTEST_SKIP returns from the test body, so one missing packer skips the comparison before
  // anything is laid out.
  for (const char* tool : {"zip", "arj", "7z", "unzip"}) {
    if (std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) != 0) {
      GTEST_SKIP() << tool << " is not installed";
    }
  }
  Lay(kTool);
  // The archives are made inside C:\MAKE, so the members are named one by one; a wildcard would
  // pack T.ZIP into the archives after it. The order differs each time, and the second touch gives
  // TOOL.EXE another date.
  Shell("touch -d '2001-02-03 04:05' TOOL.EXE && zip -q -r T.ZIP TOOL.EXE README.TXT DATA");
  Shell("touch -d '2011-12-13 14:15' TOOL.EXE && arj a -r -y T.ARJ README.TXT DATA TOOL.EXE");
  Shell("7z a -bd T.7Z DATA TOOL.EXE README.TXT");
  Unpack("unzip-to", "T.ZIP", "FROMZIP");
  Unpack("arj-to", "T.ARJ", "FROMARJ");
  Unpack("7z-to", "T.7Z", "FROM7Z");
  ASSERT_TRUE(Exists(C("FROMARJ/DATA/TABLE.DAT"))) << "arj kept the subdirectory";
  auto zip = Of("FROMZIP");
  // Two empty results compare equal, so without this check three failed readings would pass as the
  // same content.
  ASSERT_TRUE(zip.has_value());
  EXPECT_EQ(Of("FROMARJ"), zip);
  EXPECT_EQ(Of("FROM7Z"), zip);
}

TEST_F(FingerprintTest, EveryByteNameAndMemberCounts) {
  Lay(kTool);
  auto original = Of("MAKE");
  ASSERT_TRUE(original.has_value());
  // Each case differs from kTool in one respect. In the last one the H moves from README.TXT to
  // the end of TOOL.EXE: the bytes of the two strung together stay the same, so only a hash that
  // keeps the members apart notices.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> members;
  } changed[] = {
      {"a byte", {{"TOOL.EXE", "MZ the tooL"}, kTool[1], kTool[2]}},
      {"a name", {{"TOOL2.EXE", "MZ the tool"}, kTool[1], kTool[2]}},
      {"a directory", {kTool[0], kTool[1], {"DAT/TABLE.DAT", "1 2 3"}}},
      {"a member more", {kTool[0], kTool[1], kTool[2], {"EMPTY.TXT", ""}}},
      {"a member less", {kTool[0], kTool[1]}},
      {"bytes moved between members",
       {{"TOOL.EXE", "MZ the toolH"}, {"README.TXT", "ow to use it\r\n"}, kTool[2]}},
  };
  for (const auto& c : changed) {
    SCOPED_TRACE(c.what);
    Lay(c.members);
    auto other = Of("MAKE");
    ASSERT_TRUE(other.has_value());
    EXPECT_NE(other, original);
  }
  // Lower-case host names are seen as the same DOS names.
  Lay({{"tool.exe", "MZ the tool"},
       {"readme.txt", "How to use it\r\n"},
       {"data/table.dat", "1 2 3"}});
  EXPECT_EQ(Of("MAKE"), original);
}

TEST_F(FingerprintTest, LeftOutNamesCountOnlyAtTheTop) {
  Lay(kTool);
  auto bare = Of("MAKE");
  auto described = kTool;
  described.push_back({"FILE_ID.DIZ", "The tool\r\n"});
  described.push_back({"ADVERT.TXT", "Call our BBS"});
  Lay(described);
  EXPECT_NE(Of("MAKE"), bare);
  EXPECT_EQ(Of("MAKE", {"FILE_ID.DIZ", "ADVERT.TXT"}), bare);
  // This name is in the list too, but it lies in DATA and not directly in the directory, so it
  // must change the fingerprint.
  described.push_back({"DATA/FILE_ID.DIZ", "inside"});
  Lay(described);
  EXPECT_NE(Of("MAKE", {"FILE_ID.DIZ", "ADVERT.TXT"}), bare);
}

TEST_F(FingerprintTest, LinkOrUnreadableTreeGivesNone) {
  Lay(kTool);
  // The other members are ordinary files, so the link alone has to make the result empty, neither
  // followed nor passed over.
  fs::create_symlink("/etc/hostname", C("MAKE/LINK.TXT"));
  EXPECT_FALSE(Of("MAKE").has_value());
}

}  // namespace
