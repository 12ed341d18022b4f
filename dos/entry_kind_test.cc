/*
 * Checks how host entries are classified and sized when reached by DOS paths. Each test maps C: to
 * a fresh temporary directory, fills it through the host file system, then queries it through the
 * machine. Links are judged as entries themselves, whatever they point to.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dos/dos.h"

namespace {

class EntryKindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
    char pattern[] = "/tmp/entry-kind-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    ASSERT_TRUE(machine.MapDrive('C', root));
  }
  // remove_all deletes links without following them, so their targets outside the directory are
  // not touched.
  void TearDown() override { std::filesystem::remove_all(root); }
  dos::Machine machine;
  std::string root;
};

TEST_F(EntryKindTest, TellsFilesAndDirectoriesFromEverythingElse) {
  std::filesystem::create_directory(root + "/SUB");
  std::ofstream(root + "/PLAIN.TXT") << "x";
  std::ofstream(root + "/outside.txt") << "secret";
  ASSERT_EQ(symlink((root + "/outside.txt").c_str(), (root + "/LINK.TXT").c_str()), 0);
  ASSERT_EQ(symlink((root + "/SUB").c_str(), (root + "/DIRLINK").c_str()), 0);
  ASSERT_EQ(symlink("/nowhere/at/all", (root + "/DANGLING").c_str()), 0);
  ASSERT_EQ(mkfifo((root + "/PIPE").c_str(), 0600), 0);

  EXPECT_EQ(dos::KindOf(machine, "C:\\PLAIN.TXT"), dos::EntryKind::kFile);
  EXPECT_EQ(dos::KindOf(machine, "C:\\SUB"), dos::EntryKind::kDirectory);
  // The target is a plain file on the same drive, so only the link itself can make this kOther.
  EXPECT_EQ(dos::KindOf(machine, "C:\\LINK.TXT"), dos::EntryKind::kOther);
  EXPECT_EQ(dos::KindOf(machine, "C:\\DIRLINK"), dos::EntryKind::kOther);
  EXPECT_EQ(dos::KindOf(machine, "C:\\DANGLING"), dos::EntryKind::kOther);
  EXPECT_EQ(dos::KindOf(machine, "C:\\PIPE"), dos::EntryKind::kOther);
  EXPECT_EQ(dos::KindOf(machine, "C:\\MISSING.TXT"), dos::EntryKind::kMissing);
  EXPECT_EQ(dos::KindOf(machine, "Q:\\PLAIN.TXT"), dos::EntryKind::kMissing);
  // The root has no entry name to look up; KindOf takes its status from the drive's root path.
  EXPECT_EQ(dos::KindOf(machine, "C:\\"), dos::EntryKind::kDirectory);
}

TEST_F(EntryKindTest, SizeOfAPlainFileOnly) {
  std::filesystem::create_directory(root + "/SUB");
  std::ofstream(root + "/PLAIN.TXT") << "12345";
  std::ofstream(root + "/outside.txt") << "secret";
  ASSERT_EQ(symlink((root + "/outside.txt").c_str(), (root + "/LINK.TXT").c_str()), 0);

  EXPECT_EQ(dos::SizeOfFile(machine, "C:\\PLAIN.TXT"), 5);
  EXPECT_EQ(dos::SizeOfFile(machine, "c:\\plain.txt"), 5);
  // Following the link would give 6, the length of "secret".
  EXPECT_EQ(dos::SizeOfFile(machine, "C:\\LINK.TXT"), 0);
  EXPECT_EQ(dos::SizeOfFile(machine, "C:\\SUB"), 0);
  EXPECT_EQ(dos::SizeOfFile(machine, "C:\\MISSING.TXT"), 0);
  EXPECT_EQ(dos::SizeOfFile(machine, "C:\\"), 0);
}

}  // namespace
