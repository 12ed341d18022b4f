/*
 * Runs Base against real files in a temporary directory that each test gets for itself. Some tests
 * append and read back through the same class, while others look at the raw bytes or change the
 * files behind its back. Where another user or several writers are needed, the test forks, and the
 * child reports through its exit code because its own gtest results would not reach the parent.
 */
#include "host/terminal/jam/jam_base.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace jam {
namespace {

// Gives each test a fresh directory and a base path in it without extension. No base exists there
// until the test opens one.
class JamBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/jam_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/SYSOP";
  }
  void TearDown() override {
    // The read-only test takes away the directory's write permission, and without it the files
    // inside could not be removed.
    chmod(dir_.c_str(), 0755);
    fs::remove_all(dir_);
  }
  // Reads a whole file in binary mode. The tests name extensions in upper case, while a new base
  // has them in lower case, hence Lower. A missing file gives an empty string.
  std::string Bytes(const char* ext) const {
    std::ifstream in(path_ + Lower(ext), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::string Lower(std::string ext) {
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
  }
  // The empty middle line shows whether blank lines survive the trip through .JDT. The fixed date
  // lets a test tell a kept date from the time of appending.
  static Message Sample(const std::string& from, const std::string& to, bool isPrivate) {
    Message m;
    m.from = from;
    m.to = to;
    m.subject = "Upload from " + from;
    m.lines = {"Line one", "", "Line three"};
    m.isPrivate = isPrivate;
    m.dateWritten = 1700000000;
    return m;
  }

  std::string dir_;
  std::string path_;
};

TEST_F(JamBaseTest, OpeningCreatesAnEmptyBase) {
  Base base;
  ASSERT_TRUE(base.Open(path_)) << base.Error();
  for (const char* ext : {".JHR", ".JDT", ".JDX", ".JLR"}) {
    EXPECT_TRUE(fs::exists(path_ + Lower(ext))) << ext;
  }
  // A new base holds its 1024-byte header and no message.
  EXPECT_EQ(Bytes(".JHR").size(), 1024u);
  BaseHeader h;
  ASSERT_TRUE(base.ReadHeader(h));
  EXPECT_EQ(h.activeMsgs, 0u);
  EXPECT_EQ(h.baseMsgNum, 1u);
  EXPECT_NE(h.dateCreated, 0u);
  std::vector<Message> all;
  ASSERT_TRUE(base.List(all));
  EXPECT_TRUE(all.empty());
}

TEST_F(JamBaseTest, AppendedMessagesReadBack) {
  Base base;
  ASSERT_TRUE(base.Open(path_)) << base.Error();
  Message first = Sample("UPSIEVE", "Sysop Name", true);
  first.origin = "2:1/1";
  first.msgId = "2:1/1 00000001";
  Message second = Sample("UPSIEVE", "John Caller", false);
  second.lines = {"Thank you"};
  uint32_t n1 = 0, n2 = 0;
  ASSERT_TRUE(base.Append(first, &n1)) << base.Error();
  ASSERT_TRUE(base.Append(second, &n2)) << base.Error();
  EXPECT_EQ(n1, 1u);
  EXPECT_EQ(n2, 2u);

  std::vector<Message> all;
  ASSERT_TRUE(base.List(all)) << base.Error();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].number, 1u);
  EXPECT_EQ(all[0].from, "UPSIEVE");
  EXPECT_EQ(all[0].to, "Sysop Name");
  EXPECT_EQ(all[0].subject, "Upload from UPSIEVE");
  EXPECT_EQ(all[0].lines, first.lines);
  EXPECT_TRUE(all[0].isPrivate);
  // Sample sets only the private flag; Append adds the two local bits.
  EXPECT_EQ(all[0].attribute, kAttrLocal | kAttrPrivate | kAttrTypeLocal);
  EXPECT_EQ(all[0].dateWritten, 1700000000u);
  EXPECT_EQ(all[0].origin, "2:1/1");
  EXPECT_EQ(all[0].msgId, "2:1/1 00000001");
  EXPECT_FALSE(all[1].isPrivate);
  EXPECT_EQ(all[1].lines, second.lines);

  Message one;
  ASSERT_TRUE(base.Read(2, one)) << base.Error();
  EXPECT_EQ(one.to, "John Caller");
  // With numbers 1 and 2 in use, 3 lies past the end of the index and 0 lies below the base
  // number.
  EXPECT_FALSE(base.Read(3, one));
  EXPECT_FALSE(base.Read(0, one));
  EXPECT_NE(base.Error().find("no message"), std::string::npos);

  BaseHeader h;
  ASSERT_TRUE(base.ReadHeader(h));
  EXPECT_EQ(h.activeMsgs, 2u);
  // The counter starts at 0 and goes up by one with each append.
  EXPECT_EQ(h.modCounter, 2u);
}

TEST_F(JamBaseTest, FilesHoldWhatOtherJamReadersExpect) {
  Base base;
  ASSERT_TRUE(base.Open(path_));
  ASSERT_TRUE(base.Append(Sample("UPSIEVE", "Sysop Name", false)));
  ASSERT_TRUE(base.Append(Sample("UPSIEVE", "John Caller", false)));
  // Lines end in CR, one text after another.
  EXPECT_EQ(Bytes(".JDT"), "Line one\r\rLine three\rLine one\r\rLine three\r");
  // The index: the receiver's CRC and the header offset, per message.
  std::string jdx = Bytes(".JDX");
  // Two records of 8 bytes each.
  ASSERT_EQ(jdx.size(), 16u);
  IndexRecord r1 = DecodeIndexRecord(jdx.substr(0, 8));
  IndexRecord r2 = DecodeIndexRecord(jdx.substr(8, 8));
  EXPECT_EQ(r1.toCrc, Crc("sysop name"));
  // The first message header comes right after the 1024-byte base header.
  EXPECT_EQ(r1.hdrOffset, 1024u);
  std::string jhr = Bytes(".JHR");
  MessageHeader h2;
  ASSERT_TRUE(DecodeMessageHeader(jhr.substr(r2.hdrOffset), h2));
  EXPECT_EQ(h2.messageNumber, 2u);
  // The first text takes 21 bytes: 8 + 1 for "Line one", 1 for the empty line and 10 + 1 for "Line
  // three". The second begins there and is just as long.
  EXPECT_EQ(h2.txtOffset, 21u);
  EXPECT_EQ(h2.txtLen, 21u);
  // The second message ends the file, so .JHR stops exactly where its subfields do.
  EXPECT_EQ(jhr.size(), r2.hdrOffset + kMessageHeaderSize + h2.subfieldLen);
}

TEST_F(JamBaseTest, ReopenedBaseGoesOnCounting) {
  {
    // The inner block closes this base before the next one opens the files, so the count can only
    // come from the disk.
    Base base;
    ASSERT_TRUE(base.Open(path_));
    ASSERT_TRUE(base.Append(Sample("A", "B", false)));
  }
  Base base;
  ASSERT_TRUE(base.Open(path_));
  uint32_t n = 0;
  ASSERT_TRUE(base.Append(Sample("C", "D", false), &n));
  EXPECT_EQ(n, 2u);
  std::vector<Message> all;
  ASSERT_TRUE(base.List(all));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].from, "A");
  EXPECT_EQ(all[1].from, "C");
}

TEST_F(JamBaseTest, BaseWithUpperCaseExtensionsIsUsedAsItIs) {
  {
    Base base;
    ASSERT_TRUE(base.Open(path_));
    ASSERT_TRUE(base.Append(Sample("A", "B", false)));
  }
  // Renaming the files makes a base as a tool with upper-case names would leave it.
  for (const char* ext : {".JHR", ".JDT", ".JDX", ".JLR"})
    fs::rename(path_ + Lower(ext), path_ + ext);
  Base base;
  ASSERT_TRUE(base.Open(path_)) << base.Error();
  ASSERT_TRUE(base.Append(Sample("C", "D", false)));
  std::vector<Message> all;
  ASSERT_TRUE(base.List(all));
  EXPECT_EQ(all.size(), 2u);
  // A lower-case file here would mean that Open had started a second base beside the first.
  EXPECT_FALSE(fs::exists(path_ + ".jhr"));
}

TEST_F(JamBaseTest, ReadOnlyBaseCanBeListedButNotAppendedTo) {
  {
    Base base;
    ASSERT_TRUE(base.Open(path_));
    ASSERT_TRUE(base.Append(Sample("A", "B", false)));
  }
  // With the directory closed to writing as well, no file can be created in place of a read-only
  // one.
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) chmod((path_ + ext).c_str(), 0444);
  chmod(dir_.c_str(), 0555);
  // The child gives up root for good, which leaves the parent able to clean up. It leaves with
  // _exit, so the fixture's TearDown does not run twice, and each exit code names the step that
  // failed.
  pid_t pid = fork();
  if (pid == 0) {
    // Permissions bind only for a user other than root.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    Base base;
    if (!base.Open(path_)) {
      std::fprintf(stderr, "%s\n", base.Error().c_str());
      _exit(11);
    }
    std::vector<Message> all;
    if (!base.List(all) || all.size() != 1 || all[0].from != "A") _exit(12);
    if (base.Append(Sample("C", "D", false))) _exit(13);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(JamBaseTest, RefusesWhatIsNoJamBase) {
  // The file is not empty, so Open must check it instead of writing a header over it. It is also
  // shorter than 1024 bytes, which leads to the same error.
  std::ofstream(path_ + ".jhr") << "This is a text file, not a message base.";
  Base base;
  EXPECT_FALSE(base.Open(path_));
  EXPECT_NE(base.Error().find("not a JAM message base"), std::string::npos) << base.Error();
  Base missingDir;
  // Open creates files but no directories.
  EXPECT_FALSE(missingDir.Open(dir_ + "/NO/SUCH"));
  EXPECT_FALSE(missingDir.Error().empty());
}

TEST_F(JamBaseTest, DamagedHeaderIsReportedNotTrusted) {
  Base base;
  ASSERT_TRUE(base.Open(path_));
  ASSERT_TRUE(base.Append(Sample("A", "B", false)));
  // The first message's subfield length (at 1024 + 8) claims 2 GiB: the
  // reader must say so rather than allocate and read that much.
  {
    std::fstream f(path_ + ".jhr", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(1024 + 8);
    // In little-endian order these bytes are 0x80000000, or 2147483648. The length is given
    // because the literal begins with zero bytes.
    f.write("\0\0\0\x80", 4);
  }
  std::vector<Message> all;
  EXPECT_FALSE(base.List(all));
  EXPECT_NE(base.Error().find("runs past its file"), std::string::npos) << base.Error();
  Message one;
  // Read takes another way to the message than List but ends in the same size check.
  EXPECT_FALSE(base.Read(1, one));
}

// Several nodes append at once: the lock keeps every message whole and every
// number given once.
TEST_F(JamBaseTest, ConcurrentWritersShareTheBase) {
  constexpr int kWriters = 4;
  constexpr int kEach = 25;
  std::vector<pid_t> pids;
  // No base exists yet, so the writers also compete to create it. Each child opens its own Base
  // after the fork and thus takes the lock as a separate process.
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      Base base;
      if (!base.Open(path_)) _exit(1);
      for (int i = 0; i < kEach; ++i) {
        Message m = Sample("Node " + std::to_string(w), "Sysop", false);
        m.lines = {"writer " + std::to_string(w) + " message " + std::to_string(i)};
        if (!base.Append(m)) _exit(2);
      }
      _exit(0);
    }
    pids.push_back(pid);
  }
  // Every writer must have ended before the parent opens the base and counts.
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Base base;
  ASSERT_TRUE(base.Open(path_));
  std::vector<Message> all;
  ASSERT_TRUE(base.List(all)) << base.Error();
  ASSERT_EQ(all.size(), size_t{kWriters * kEach});
  std::set<std::string> texts;
  for (size_t i = 0; i < all.size(); ++i) {
    // List follows the index, so the numbers 1 to 100 in order leave no gap and no double.
    EXPECT_EQ(all[i].number, i + 1);
    ASSERT_EQ(all[i].lines.size(), 1u);
    // The sender is in .JHR and the text in .JDT, so this shows that the two belong together. For
    // "Node 2", substr(5) is "2" and the line must start with "writer 2 ".
    EXPECT_EQ(all[i].lines[0].rfind("writer " + all[i].from.substr(5) + " ", 0), 0u);
    texts.insert(all[i].lines[0]);
  }
  // A set keeps equal texts once, so the same size means that no message was stored twice or
  // overwritten.
  EXPECT_EQ(texts.size(), all.size());
  BaseHeader h;
  ASSERT_TRUE(base.ReadHeader(h));
  // An update lost between two writers would leave these counters below 100.
  EXPECT_EQ(h.activeMsgs, uint32_t{kWriters * kEach});
  EXPECT_EQ(h.modCounter, uint32_t{kWriters * kEach});
}

}  // namespace
}  // namespace jam
