/*
 * Checks the mapping of drives, the text form of the map, and the translation between DOS paths
 * and host paths in both directions. The tests share a fixture machine with C: on c_ and D: on d_,
 * and create host entries below those roots before asking about them. DOS paths are expected in
 * upper case with short names, while host paths keep the spelling found on disk. Links are allowed
 * at a drive's root but are not passed through below it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "dos/dos.h"
#include "dos/test_drives.h"

namespace dos {
namespace {

using DriveMap = DosDrives;

TEST_F(DriveMap, TravelsAsOneText) {
  EXPECT_EQ(machine_.MapText(), "C=" + c_ + ";D=" + d_);
  Machine child;
  ASSERT_TRUE(child.LoadMapText(machine_.MapText()));
  EXPECT_EQ(child.DriveRoot(2), c_);
  EXPECT_EQ(child.DriveRoot(3), d_);
  // The current drive is not in the text; C: is current because it is the first item loaded.
  EXPECT_EQ(child.CurrentDrive(), 2);
}

TEST_F(DriveMap, LoadSkipsWhatCannotBeMapped) {
  Machine child;
  EXPECT_FALSE(child.LoadMapText(""));
  // One item for each reason to skip: a missing directory, no "=" in second place, and a drive
  // that is no letter although its directory exists.
  EXPECT_FALSE(child.LoadMapText("C=/no/such/dir;garbage;1=" + c_));
  // The failed Q: must not become current. The lower-case "e" maps index 4, the first to succeed.
  ASSERT_TRUE(child.LoadMapText("Q=/no/such/dir;e=" + d_));
  EXPECT_EQ(child.DriveRoot(16), "");
  EXPECT_EQ(child.DriveRoot(4), d_);
  EXPECT_EQ(child.CurrentDrive(), 4);
}

TEST_F(DriveMap, RefusesWhatIsNoDirectory) {
  MakeFile(C("FILE"));
  EXPECT_FALSE(machine_.MapDrive('E', C("FILE")));
  EXPECT_FALSE(machine_.MapDrive('E', C("MISSING")));
  EXPECT_FALSE(machine_.MapDrive('?', c_));
  // The ".." and the trailing slash are resolved before the root is stored, so the result equals
  // c_.
  EXPECT_TRUE(machine_.MapDrive('e', c_ + "/../c/"));
  EXPECT_EQ(machine_.DriveRoot(4), c_);
}

TEST_F(DriveMap, FirstDriveIsCurrentAtItsRoot) {
  EXPECT_EQ(machine_.CurrentDrive(), 2);
  // The junk proves that a root directory overwrites the output with an empty string.
  std::string dir = "junk";
  ASSERT_TRUE(machine_.GetCurrentDir(0, dir));
  EXPECT_EQ(dir, "");
  EXPECT_FALSE(machine_.GetCurrentDir(1, dir));  // A: is not mapped
  // Index 0 is A: here, the same unmapped drive as number 1 in the call above.
  EXPECT_FALSE(machine_.SetCurrentDrive(0));
  EXPECT_TRUE(machine_.SetCurrentDrive(3));
  EXPECT_EQ(machine_.CurrentDrive(), 3);
}

TEST_F(DriveMap, EachDriveKeepsItsCurrentDirectory) {
  MakeHostDir(C("bbs"));
  MakeHostDir(C("bbs/upload"));
  MakeHostDir(d_ + "/TEMP");
  EXPECT_EQ(machine_.ChangeDir("\\BBS\\UPLOAD"), kErrNone);
  // Another drive's directory changes, never the current drive.
  EXPECT_EQ(machine_.ChangeDir("D:TEMP"), kErrNone);
  EXPECT_EQ(machine_.CurrentDrive(), 2);
  std::string dir;
  ASSERT_TRUE(machine_.GetCurrentDir(0, dir));
  EXPECT_EQ(dir, "BBS\\UPLOAD");
  ASSERT_TRUE(machine_.GetCurrentDir(4, dir));
  EXPECT_EQ(dir, "TEMP");
  EXPECT_EQ(machine_.CurrentHostDir(), C("bbs/upload"));
  // The file does not exist: a full path is built from the current directory without needing the
  // entry.
  EXPECT_EQ(machine_.FullPath("TEST.ZIP"), "C:\\BBS\\UPLOAD\\TEST.ZIP");
  // "D:X" has no backslash after the colon, so it starts from D:'s own directory although C: is
  // current.
  EXPECT_EQ(machine_.FullPath("D:X"), "D:\\TEMP\\X");
}

struct ChangeCase {
  const char* path;
  int error;
  const char* after;  // current directory of C: afterwards
};

TEST_F(DriveMap, ChangeDirFollowsDosPaths) {
  MakeHostDir(C("bbs"));
  MakeHostDir(C("bbs/upload"));
  MakeFile(C("bbs/file"));
  // The rows run in order on one machine, each starting where the last one ended: "upload" works
  // only after "C:\\BBS". A refused change must keep the directory, so the failing rows repeat
  // "BBS\\UPLOAD".
  const ChangeCase cases[] = {
      {"C:\\BBS", kErrNone, "BBS"},
      {"upload", kErrNone, "BBS\\UPLOAD"},
      {"..", kErrNone, "BBS"},
      {"/bbs/upload/", kErrNone, "BBS\\UPLOAD"},
      {"..\\..\\..\\..", kErrNone, ""},  // ".." stops at the root
      {"\\..\\BBS\\.\\UPLOAD", kErrNone, "BBS\\UPLOAD"},
      {"\\MISSING", kErrPathNotFound, "BBS\\UPLOAD"},
      {"\\BBS\\FILE", kErrPathNotFound, "BBS\\UPLOAD"},
      {"", kErrPathNotFound, "BBS\\UPLOAD"},
      {"Q:\\", kErrPathNotFound, "BBS\\UPLOAD"},
      {"c:\\", kErrNone, ""},
  };
  for (const ChangeCase& c : cases) {
    EXPECT_EQ(machine_.ChangeDir(c.path), c.error) << c.path;
    std::string dir;
    // Number 3 is C:, as A: is 1.
    machine_.GetCurrentDir(3, dir);
    EXPECT_EQ(dir, c.after) << c.path;
  }
}

TEST_F(DriveMap, NoPathLeavesItsRoot) {
  EXPECT_EQ(machine_.FullPath("C:\\..\\..\\ETC\\PASSWD"), "C:\\ETC\\PASSWD");
  EXPECT_EQ(machine_.HostPath("C:\\..\\..\\etc\\passwd"), C("etc/passwd"));
  // From the root of C:, ".." is dropped, so "d" is looked for below c_ and not beside it.
  EXPECT_EQ(machine_.HostPath("..\\d\\x"), C("d/x"));
  // Three dots are an ordinary name, not a way up, and MakeDir can create it.
  EXPECT_EQ(machine_.HostPath("C:\\..."), C("..."));
  EXPECT_EQ(machine_.HostPath("C:\\...\\x"), C(".../x"));
  EXPECT_EQ(machine_.MakeDir("C:\\..."), kErrNone);
  EXPECT_TRUE(Exists(C("...")));
}

TEST_F(DriveMap, HostPathResolvesEachPartToItsEntry) {
  MakeHostDir(C("Bbs"));
  MakeHostDir(C("Bbs/Long Directory Name"));
  MakeFile(C("Bbs/Long Directory Name/file_id.diz"));
  // Parts match without regard to case, and a short name finds its long entry; the result has the
  // spelling on disk.
  EXPECT_EQ(machine_.HostPath("C:\\BBS\\LONGDI~1\\FILE_ID.DIZ"),
            C("Bbs/Long Directory Name/file_id.diz"));
  // Parts that do not exist yet are taken as given.
  EXPECT_EQ(machine_.HostPath("c:\\bbs\\NEW\\Sub"), C("Bbs/NEW/Sub"));
  // A name ending in a dot is the name without an extension.
  EXPECT_EQ(machine_.HostPath("C:\\BBS."), C("Bbs"));
  EXPECT_EQ(machine_.HostPath("Q:\\X"), "");
  EXPECT_EQ(machine_.HostPath("C:\\"), c_);
}

TEST_F(DriveMap, HostPathNeverPassesThroughALink) {
  MakeHostDir(top_ + "/outside");
  ASSERT_EQ(symlink((top_ + "/outside").c_str(), C("link").c_str()), 0);
  // A link in the middle of a path refuses the whole path. As the last part, below, it is only
  // named and not followed.
  EXPECT_EQ(machine_.HostPath("C:\\LINK\\FILE"), "");
  EXPECT_EQ(machine_.HostPath("C:\\LINK"), C("link"));
}

TEST_F(DriveMap, DosPathOfAHostPath) {
  MakeHostDir(C("bbs"));
  MakeHostDir(C("bbs/Long Directory Name"));
  // The last part does not exist, so its name is simply put in upper case.
  EXPECT_EQ(machine_.DosPathOf(C("bbs/Long Directory Name/new.txt")), "C:\\BBS\\LONGDI~1\\NEW.TXT");
  EXPECT_EQ(machine_.DosPathOf(c_), "C:\\");
  EXPECT_EQ(machine_.DosPathOf(d_ + "/"), "D:\\");
  EXPECT_EQ(machine_.DosPathOf(top_), "");
  // The path begins with the text of c_ but continues the same name, so a root must match whole
  // parts.
  EXPECT_EQ(machine_.DosPathOf(c_ + "x/file"), "");
}

TEST_F(DriveMap, DosPathOfKnowsARootThroughItsLink) {
  MakeHostDir(top_ + "/real");
  MakeHostDir(top_ + "/real/work");
  ASSERT_EQ(symlink((top_ + "/real").c_str(), (top_ + "/linked").c_str()), 0);
  ASSERT_TRUE(machine_.MapDrive('E', top_ + "/linked"));
  // A program started in E:\WORK finds its working directory resolved.
  char real[PATH_MAX];
  ASSERT_NE(realpath((top_ + "/linked/work").c_str(), real), nullptr);
  // The resolved path does not begin with the root as mapped; it is recognised by the resolved
  // root kept beside it.
  EXPECT_EQ(machine_.DosPathOf(real), "E:\\WORK");
  EXPECT_EQ(machine_.DosPathOf(top_ + "/linked/work"), "E:\\WORK");
  ASSERT_TRUE(machine_.EnterHostDir(real));
  // The host directory is spelled through the mapped link again, not as the resolved path that was
  // passed in.
  EXPECT_EQ(machine_.CurrentHostDir(), top_ + "/linked/work");
}

// A drive mapped through a link to its root works below it as any other,
// and still never passes a link below the root.
TEST_F(DriveMap, ADriveMappedThroughALinkResolvesBelowItsRoot) {
  MakeHostDir(top_ + "/real");
  MakeHostDir(top_ + "/real/WORK");
  MakeHostDir(top_ + "/real/WORK/lower");
  MakeFile(top_ + "/real/WORK/lower/FILE.TXT", "inside");
  ASSERT_EQ(symlink((top_ + "/real").c_str(), (top_ + "/linked").c_str()), 0);
  // BACK leads to the drive's own root, so its target is on the drive and exists. It is refused
  // below all the same, just for being a link.
  ASSERT_EQ(symlink((top_ + "/real").c_str(), (top_ + "/real/WORK/BACK").c_str()), 0);
  ASSERT_TRUE(machine_.MapDrive('E', top_ + "/linked"));
  EXPECT_EQ(machine_.HostPath("E:\\WORK\\LOWER\\FILE.TXT"), top_ + "/linked/WORK/lower/FILE.TXT");
  EXPECT_EQ(machine_.ChangeDir("E:\\WORK\\LOWER"), kErrNone);
  EXPECT_EQ(machine_.FullPath("E:FILE.TXT"), "E:\\WORK\\LOWER\\FILE.TXT");
  File file;
  // File::Open looks paths up on Current(), not on machine_, so this needs the fixture's machine
  // to be the current one.
  ASSERT_TRUE(file.Open("E:\\WORK\\LOWER\\FILE.TXT", File::kRead, false));
  std::string line;
  ASSERT_TRUE(file.ReadLine(line, 100));
  EXPECT_EQ(line, "inside");
  EXPECT_EQ(machine_.HostPath("E:\\WORK\\BACK\\WORK"), "");
  EXPECT_EQ(machine_.ChangeDir("E:\\WORK\\BACK"), kErrPathNotFound);
}

TEST_F(DriveMap, EnterHostDirMakesItsDriveAndDirectoryCurrent) {
  MakeHostDir(d_ + "/work");
  ASSERT_TRUE(machine_.EnterHostDir(d_ + "/work"));
  EXPECT_EQ(machine_.CurrentDrive(), 3);
  EXPECT_EQ(machine_.FullPath("X"), "D:\\WORK\\X");
  // top_ lies above both roots and has no DOS path. The missing directory below has one, but
  // cannot be opened.
  EXPECT_FALSE(machine_.EnterHostDir(top_));
  EXPECT_FALSE(machine_.EnterHostDir(d_ + "/missing"));
}

}  // namespace
}  // namespace dos
