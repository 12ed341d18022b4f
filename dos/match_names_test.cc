// The names a pattern hands to a host program are what a search with the
// directory bit finds, less "." and "..".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>

#include "dos/dos.h"
#include "dos/test_drives.h"

namespace dos {
namespace {

class MatchNamesTest : public DosDrives {
 protected:
  // What the search shows of a pattern, as host paths with their directory bit.
  std::vector<NameMatch> Searched(const std::string& pattern, const std::string& hostDir) {
    std::vector<NameMatch> found;
    Search search;
    FindData data;
    // First already hands out the first match, so its result opens the loop and Next only goes on
    // from there; a pattern that finds nothing leaves the list empty.
    for (bool more = search.First(pattern, kAttrDirectory, data); more; more = search.Next(data)) {
      // HostName names the match handed out last, so it is read before Next moves on.
      std::string name = search.HostName();
      if (name == "." || name == "..") continue;
      found.push_back({hostDir + "/" + name, (data.attrib & kAttrDirectory) != 0});
    }
    return found;
  }
  // Sets a one-byte user attribute to learn whether the file system takes them; the attribute
  // stays on the probe file.
  static bool HasUserXattrs(const std::string& probe) {
    return setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  }
};

TEST_F(MatchNamesTest, MatchesWhatASearchFinds) {
  MakeHostDir(C("UP"));
  MakeFile(C("UP/TEST.ZIP"));
  MakeFile(C("UP/a long name.txt"));
  MakeFile(C("UP/.dotfile"));
  MakeFile(C("UP/READONLY.TXT"));
  chmod(C("UP/READONLY.TXT").c_str(), 0444);
  MakeHostDir(C("UP/SUB"));
  MakeHostDir(C("UP/.hiddendir"));
  // One link leads to a real directory and the next to nothing, so a match that followed links
  // would get one kind wrong and lose the other entry.
  std::filesystem::create_directory_symlink(top_, C("UP/LINK"));
  std::filesystem::create_symlink("nowhere", C("UP/DANGLING"));
  bool stored = HasUserXattrs(C("UP/TEST.ZIP"));
  if (stored) {
    MakeFile(C("UP/SECRET.TXT"));
    MakeFile(C("UP/SYSTEM.SYS"));
    MakeHostDir(C("UP/HIDDIR"));
    ASSERT_EQ(machine_.SetAttributes("C:\\UP\\SECRET.TXT", kAttrHidden), kErrNone);
    ASSERT_EQ(machine_.SetAttributes("C:\\UP\\SYSTEM.SYS", kAttrSystem), kErrNone);
    ASSERT_EQ(machine_.SetAttributes("C:\\UP\\HIDDIR", kAttrHidden | kAttrDirectory), kErrNone);
  }
  ASSERT_EQ(machine_.ChangeDir("C:\\UP"), kErrNone);
  for (const char* pattern :
       {"C:\\UP\\*.*", "C:\\UP\\*", "C:\\UP\\*.TXT", "*.*", "????.*", "C:\\UP\\*.NONE", "C:*.*"}) {
    SCOPED_TRACE(pattern);
    std::vector<NameMatch> matched;
    // "*.NONE" matches nothing and still returns true: false means a pattern that does not parse
    // or a directory that does not open.
    ASSERT_TRUE(machine_.MatchNames(pattern, matched));
    EXPECT_EQ(matched, Searched(pattern, C("UP")));
    // Comparing with the search alone would miss an entry that both wrongly let through, so the
    // hidden and system names are looked for as well.
    for (const NameMatch& match : matched) {
      for (const char* left : {"/.dotfile", "/.hiddendir", "/SECRET.TXT", "/SYSTEM.SYS", "/HIDDIR"})
        EXPECT_FALSE(match.hostPath.ends_with(left)) << match.hostPath;
    }
  }
  std::vector<NameMatch> all;
  ASSERT_TRUE(machine_.MatchNames("C:\\UP\\*.*", all));
  // SUB alone is a directory: the links are shown as files.
  std::vector<NameMatch> expected = {
      {C("UP/a long name.txt"), false}, {C("UP/DANGLING"), false}, {C("UP/LINK"), false},
      {C("UP/READONLY.TXT"), false},    {C("UP/SUB"), true},       {C("UP/TEST.ZIP"), false}};
  // The order counts too: "a long name.txt" comes first, though its small letter would put it last
  // by host name bytes.
  EXPECT_EQ(all, expected);
}

TEST_F(MatchNamesTest, TheRootAndMissingDirectories) {
  MakeFile(C("ROOT.TXT"));
  std::vector<NameMatch> matched;
  ASSERT_TRUE(machine_.MatchNames("C:\\*.TXT", matched));
  EXPECT_EQ(matched, (std::vector<NameMatch>{{C("ROOT.TXT"), false}}));
  // The list still holds ROOT.TXT from the call before, so finding it empty shows that a failed
  // call clears it.
  EXPECT_FALSE(machine_.MatchNames("C:\\MISSING\\*.*", matched));
  EXPECT_TRUE(matched.empty());
  EXPECT_FALSE(machine_.MatchNames("Q:\\*.*", matched));
}

}  // namespace
}  // namespace dos
