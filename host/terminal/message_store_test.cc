/*
 * Posts messages through a MessageStore and reads the bases back from disk to see where they
 * landed. The fixture maps a temporary host directory as DOS drive C and keeps one store for the
 * whole test, so a second post meets the base the first one left open. Reading goes through a
 * separate jam::Base on the host path, which sees the files and not the store's own state.
 */
#include "host/terminal/message_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"

namespace fs = std::filesystem;

namespace {

class MessageStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/msgstore.XXXXXX";
    std::vector<char> name(base.begin(), base.end());
    // mkdtemp writes the chosen name over the X's in place and needs a terminated string, which
    // the copied characters lack.
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    root_ = name.data();
    ASSERT_TRUE(machine_.MapDrive('C', root_));
    // Area 1 alone has a base, so area 7 in the last test has none to go to.
    areas_ = {{1, "C:\\MSG\\SYSOP"}};
  }
  void TearDown() override { fs::remove_all(root_); }

  bool Post(const std::string& subject) {
    OutgoingMessage message;
    message.from = "Bench Caller";
    message.to = "Sysop";
    message.subject = subject;
    message.area = 1;
    message.body = "Line one\nLine two\n";
    std::string error;
    bool stored = store_.Store(areas_, machine_, message, error);
    EXPECT_TRUE(stored) << error;
    return stored;
  }

  std::vector<std::string> Subjects() {
    jam::Base base;
    std::vector<jam::Message> messages;
    EXPECT_TRUE(base.Open(root_ + "/MSG/SYSOP") && base.List(messages)) << base.Error();
    std::vector<std::string> subjects;
    for (const jam::Message& m : messages) subjects.push_back(m.subject);
    return subjects;
  }

  std::string root_;
  dos::Machine machine_;
  std::map<int, std::string> areas_;
  MessageStore store_;
};

TEST_F(MessageStoreTest, MessagesToOneAreaGoToItsBaseInTurn) {
  ASSERT_TRUE(Post("first"));
  ASSERT_TRUE(Post("second"));
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"first", "second"}));
}

// A base that a tool removed or replaced while it was open must not swallow
// the next message: it goes to the base now at the path.
TEST_F(MessageStoreTest, ABaseReplacedMeanwhileIsOpenedAgain) {
  ASSERT_TRUE(Post("before"));
  const std::string base = root_ + "/MSG/SYSOP";
  // The store still has the base open here, and on Linux removed files live on behind open
  // descriptors, where no reader of the path would find the next message.
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) fs::remove(base + ext);
  ASSERT_TRUE(Post("after removal"));
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"after removal"}));

  // A packer writes the base anew beside it and renames it into place.
  {
    // Destroyed at the end of the block, so the writer is gone before its files are renamed.
    jam::Base fresh;
    jam::Message kept;
    kept.from = "Sysop";
    kept.to = "All";
    kept.subject = "kept by the packer";
    ASSERT_TRUE(fresh.Open(root_ + "/MSG/NEW") && fresh.Append(kept)) << fresh.Error();
  }
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"})
    fs::rename(root_ + "/MSG/NEW" + ext, base + ext);
  ASSERT_TRUE(Post("after the pack"));
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"kept by the packer", "after the pack"}));
}

TEST_F(MessageStoreTest, AnAreaWithoutABaseIsRefused) {
  OutgoingMessage message;
  message.area = 7;
  std::string error;
  EXPECT_FALSE(store_.Store(areas_, machine_, message, error));
  EXPECT_EQ(error, "no message base for area 7");
}

}  // namespace
