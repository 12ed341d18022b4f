/*
 * Checks how DOS attributes map to real host files on the fixture's C: drive. The tests set mode
 * bits, names or the extended attribute on the host and read them through the machine, or set
 * attributes through the machine and look at the host. Read-only lives in the mode, while hidden
 * and system need the extended attribute, so the test for those two is skipped where the file
 * system keeps none.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "dos/dos.h"
#include "dos/test_drives.h"

namespace dos {
namespace {

class Attributes : public DosDrives {
 protected:
  // Whether the file system under the test directory keeps user attributes.
  bool HasUserXattrs() {
    MakeFile(C("probe"));
    bool has = setxattr(C("probe").c_str(), "user.probe", "1", 1, 0) == 0;
    std::remove(C("probe").c_str());
    return has;
  }
};

// One host entry to create, the mode to give it and the attribute byte expected back.
struct AttribCase {
  const char* hostName;
  mode_t mode;
  bool directory;
  uint8_t attrib;
};

TEST_F(Attributes, FollowTheHostEntry) {
  const AttribCase cases[] = {
      {"PLAIN.TXT", 0644, false, kAttrArchive},
      {"RO.TXT", 0444, false, kAttrArchive | kAttrReadOnly},
      // Only the owner's write bit counts.
      {"GROUP.TXT", 0464, false, kAttrArchive | kAttrReadOnly},
      {".hidden", 0644, false, kAttrArchive | kAttrHidden},
      {"DIR", 0755, true, kAttrDirectory},
      {".git", 0755, true, kAttrDirectory | kAttrHidden},
  };
  for (const AttribCase& c : cases) {
    if (c.directory) {
      MakeHostDir(C(c.hostName));
    } else {
      MakeFile(C(c.hostName));
    }
    // A separate chmod sets the exact mode, since the umask could remove bits from one given at
    // creation.
    ASSERT_EQ(chmod(C(c.hostName).c_str(), c.mode), 0);
    // Names such as ".hidden" do not fit the 8.3 form, so the machine is asked for the DOS path.
    std::string dosPath = machine_.DosPathOf(C(c.hostName));
    // No case expects 0xFF, so a call that leaves the value untouched is noticed.
    uint8_t attrib = 0xFF;
    EXPECT_EQ(machine_.GetAttributes(dosPath, attrib), kErrNone) << c.hostName;
    EXPECT_EQ(attrib, c.attrib) << c.hostName;
  }
  uint8_t attrib = 0;
  // A missing file in an existing directory and a missing directory on the way give different
  // errors.
  EXPECT_EQ(machine_.GetAttributes("C:\\MISSING", attrib), kErrFileNotFound);
  EXPECT_EQ(machine_.GetAttributes("C:\\NODIR\\FILE", attrib), kErrPathNotFound);
}

TEST_F(Attributes, ReadOnlyIsTheWriteBits) {
  MakeFile(C("FILE.TXT"));
  ASSERT_EQ(chmod(C("FILE.TXT").c_str(), 0664), 0);
  ASSERT_EQ(machine_.SetAttributes("C:\\FILE.TXT", kAttrReadOnly | kAttrArchive), kErrNone);
  struct stat st {};
  ASSERT_EQ(stat(C("FILE.TXT").c_str(), &st), 0);
  // Setting read-only takes the write bit from owner, group and others: 0664 becomes 0444.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  ASSERT_EQ(machine_.SetAttributes("C:\\FILE.TXT", kAttrArchive), kErrNone);
  ASSERT_EQ(stat(C("FILE.TXT").c_str(), &st), 0);
  // Clearing it gives back only the owner's write bit, so 0444 becomes 0644 and the group's bit
  // from 0664 stays lost.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(machine_.SetAttributes("C:\\MISSING", 0), kErrFileNotFound);
}

TEST_F(Attributes, HiddenAndSystemLiveInTheExtendedAttribute) {
  if (!HasUserXattrs()) GTEST_SKIP() << "no user extended attributes here";
  MakeFile(C("SECRET.TXT"));
  MakeFile(C("SAMBA.TXT"));
  MakeFile(C("OTHER.TXT"));
  // As an older Samba stores it: the hex text first.
  const char stored[] = "0x22";
  // 0x22 is archive (0x20) plus hidden (0x02). The size counts the terminating zero, so the parser
  // has to cope with a byte behind the digits.
  ASSERT_EQ(setxattr(C("SAMBA.TXT").c_str(), "user.DOSATTRIB", stored, sizeof stored, 0), 0);
  ASSERT_EQ(machine_.SetAttributes("C:\\SECRET.TXT", kAttrHidden | kAttrSystem), kErrNone);
  uint8_t attrib = 0;
  ASSERT_EQ(machine_.GetAttributes("C:\\SECRET.TXT", attrib), kErrNone);
  // Archive was not asked for, but AttributesOf reports it for everything that is not a directory.
  EXPECT_EQ(attrib, kAttrArchive | kAttrHidden | kAttrSystem);
  ASSERT_EQ(machine_.GetAttributes("C:\\SAMBA.TXT", attrib), kErrNone);
  EXPECT_EQ(attrib, kAttrArchive | kAttrHidden);
  // A search with attribute 0 passes over hidden and system entries; naming those bits adds them
  // to the plain files.
  EXPECT_EQ(Find("C:\\*.TXT", 0), std::vector<std::string>{"OTHER.TXT"});
  EXPECT_EQ(Find("C:\\*.TXT", kAttrHidden | kAttrSystem),
            (std::vector<std::string>{"OTHER.TXT", "SAMBA.TXT", "SECRET.TXT"}));
  // The stored bits differ from the wanted 0, so the extended attribute is written anew and both
  // bits go.
  ASSERT_EQ(machine_.SetAttributes("C:\\SECRET.TXT", 0), kErrNone);
  ASSERT_EQ(machine_.GetAttributes("C:\\SECRET.TXT", attrib), kErrNone);
  EXPECT_EQ(attrib, kAttrArchive);
}

}  // namespace
}  // namespace dos
