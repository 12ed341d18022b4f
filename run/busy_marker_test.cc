/*
 * Exercises the busy marker functions on a scripted scenario's drive, comparing stored bytes as
 * well as return values. Module state is reset before each test, and the scenario's caller is John
 * Doe unless a test changes the name. The parameterised cases put the marker's contents on disk
 * directly, so that the reader also meets contents WriteBusyMarker does not produce.
 */
#include "run/busy_marker.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/module_state.h"
#include "core/run_state.h"
#include "host/scripted/scenario.h"

namespace {

constexpr const char* kMarker = "C:\\PB\\SIV_BUSY.2";

class BusyMarkerTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetModuleState(); }
  scripted::Scenario s;
};

TEST_F(BusyMarkerTest, WritesFortyBytesOfNameAndZeroFiller) {
  EXPECT_TRUE(WriteBusyMarker(kMarker));
  EXPECT_EQ(s.ReadFile(kMarker), std::string("John Doe") + std::string(32, '\0'));
  EXPECT_TRUE(HasOwnBusyMarker(kMarker));
}

TEST_F(BusyMarkerTest, LongestNameKeepsItsTerminator) {
  // 35 letters stay below the 39 name bytes the writer copies at most, so five zero bytes of its
  // 40-byte buffer remain.
  std::memset(s.host.user.name, 'N', 35);
  s.host.user.name[35] = '\0';
  EXPECT_TRUE(WriteBusyMarker(kMarker));
  EXPECT_EQ(s.ReadFile(kMarker), std::string(35, 'N') + std::string(5, '\0'));
  EXPECT_TRUE(HasOwnBusyMarker(kMarker));
}

TEST_F(BusyMarkerTest, RewritesALongerMarker) {
  // The old 100 bytes must be cut away: overwriting only the start would leave 60 of them behind
  // the new 40.
  s.WriteFile(kMarker, std::string(100, 'x'));
  EXPECT_TRUE(WriteBusyMarker(kMarker));
  EXPECT_EQ(s.ReadFile(kMarker).size(), 40u);
}

TEST_F(BusyMarkerTest, CannotBeCreatedInAMissingDirectory) {
  EXPECT_FALSE(WriteBusyMarker("C:\\NOWHERE\\SIV_BUSY.2"));
}

struct StoredCase {
  std::string content;
  bool own;
};

// gtest calls this to show a case's parameter; PrintToString escapes the zero bytes in the
// content.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.content); }

class StoredMarkerTest : public BusyMarkerTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredMarkerTest, OwnOnlyForTheExactName) {
  s.WriteFile(kMarker, GetParam().content);
  EXPECT_EQ(HasOwnBusyMarker(kMarker), GetParam().own);
}

// The explicit length 16 keeps the zero byte inside the string, which would otherwise end there.
// An empty file yields no caller, and that compares unequal to the user's name.
INSTANTIATE_TEST_SUITE_P(
    Contents, StoredMarkerTest,
    ::testing::Values(StoredCase{std::string("John Doe") + std::string(32, '\0'), true},
                      // The filler means nothing; the name ends at the first zero byte.
                      StoredCase{std::string("John Doe\0garbage", 16) + std::string(24, 'x'), true},
                      StoredCase{"John Doe", true},
                      StoredCase{std::string("JOHN DOE") + std::string(32, '\0'), false},
                      StoredCase{std::string("John Doe ") + std::string(31, '\0'), false},
                      StoredCase{std::string("Jane Roe") + std::string(32, '\0'), false},
                      // Only the first 40 bytes are read.
                      StoredCase{std::string(40, 'J') + "John Doe", false}, StoredCase{"", false}));

TEST_F(BusyMarkerTest, MissingMarkerIsNoneAndDeletingItIsNoError) {
  EXPECT_FALSE(HasOwnBusyMarker(kMarker));
  EXPECT_EQ(DeleteBusyMarker(kMarker), 1);
  s.WriteFile(kMarker, "John Doe");
  EXPECT_EQ(DeleteBusyMarker(kMarker), 0);
  EXPECT_FALSE(s.Exists(kMarker));
}

}  // namespace
