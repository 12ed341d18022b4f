/*
 * Exercises the duplicate test against index files that the fixture writes to a scripted drive C:.
 * Most tests write an index, then ask IsInFileIndex for names it holds and for near misses. The
 * last one writes none, so the lookup ends the run with an exception that the test catches.
 */
#include "filebase/file_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "core/catalogue.h"
#include "core/file_utils.h"
#include "filebase/filebase_fixture.h"

namespace filebase_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

using DuplicateTest = FileBaseTest;

// The misses differ in case or by one letter more or less, so a comparison that folds case or
// stops at the shorter name fails here.
TEST_F(DuplicateTest, FindsExactNamesOfAnyArea) {
  WriteIndex({{"TEST.ZIP", 1}, {"OTHER.ARJ", 7}, {"ABCDEFGH.ZIP", 3}, {"README", 0}});
  struct Case {
    const char* name;
    bool found;
  } cases[] = {
      {"TEST.ZIP", true},
      {"test.zip", false},
      {"Test.Zip", false},
      {"OTHER.ARJ", true},
      {"ABCDEFGH.ZIP", true},
      {"ABCDEFGH.ZI", false},
      {"ABCDEFGH.ZIPX", false},
      {"TEST.ZI", false},
      {"TEST.ZIPX", false},
      {"README", true},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsInFileIndex(c.name), c.found) << c.name;
}

TEST_F(DuplicateTest, FindsNamesInEveryBlockOfALargeIndex) {
  // Many blocks of reading; names at the ends of the first ones and at the end.
  std::vector<Rec> records;
  for (int i = 0; i < 10000; ++i) {
    char name[13];
    std::snprintf(name, sizeof name, "F%05d.ZIP", i);
    // Areas run from 1 to 10 with a thousand records each, so F04369.ZIP lies in area 5.
    records.push_back({name, static_cast<int16_t>(1 + i / 1000)});
  }
  WriteIndex(records);
  for (const char* name :
       {"F00000.ZIP", "F04368.ZIP", "F04369.ZIP", "F08737.ZIP", "F08738.ZIP", "F09999.ZIP"})
    EXPECT_TRUE(IsInFileIndex(name)) << name;
  for (const char* name : {"F10000.ZIP", "F04368.ZI", "F0436.ZIP", "f04369.zip"})
    EXPECT_FALSE(IsInFileIndex(name)) << name;
}

// 40,000 records over five blocks of reading, in ascending order or in an
// order that no sort gives (another program wrote the index).
std::vector<Rec> ManyRecords(bool sorted) {
  std::vector<Rec> records;
  for (int i = 0; i < 40000; ++i) {
    // 7919 and 40000 share no factor, so each number still comes up exactly once: i = 5 gives
    // 39595, i = 6 gives 47514 - 40000 = 7514. The product stays below 2^31.
    int number = sorted ? i : (i * 7919) % 40000;
    char name[13];
    std::snprintf(name, sizeof name, "G%05d.ZIP", number);
    records.push_back({name, static_cast<int16_t>(1 + i / 5000)});
  }
  return records;
}

TEST_F(DuplicateTest, FindsTheRecordsOfALargeIndexInAnyOrder) {
  for (bool sorted : {true, false}) {
    std::vector<Rec> records = ManyRecords(sorted);
    WriteIndex(records);
    // The first and last record, those at the edges of the blocks and of the
    // groups of records tested together.
    for (size_t at : {0, 1, 15, 16, 17, 16383, 16384, 16385, 32767, 32768, 39983, 39998, 39999}) {
      EXPECT_TRUE(IsInFileIndex(records[at].name)) << sorted << " " << records[at];
    }
    const std::string last = records.back().name;
    // G40000.ZIP is one past the highest number; the others spoil the last record's name in case,
    // last letter or length. For sorted records that name is G39999.ZIP.
    for (std::string name :
         {std::string("G40000.ZIP"), "g" + last.substr(1), last.substr(0, 7) + "zip",
          last.substr(0, 7) + "ZIQ", last.substr(0, 7) + "ZI", last + "X"}) {
      EXPECT_FALSE(IsInFileIndex(name)) << sorted << " " << name;
    }
  }
}

TEST_F(DuplicateTest, EmptyIndexHoldsNothing) {
  // The explicit string picks the overload for raw bytes; empty braces would fit both overloads.
  WriteIndex(std::string());
  EXPECT_FALSE(IsInFileIndex("TEST.ZIP"));
}

TEST_F(DuplicateTest, UsesTheWholeRecordsOfABrokenIndex) {
  // Two whole records and then six bytes, too few for a third, so the tail must not be read as a
  // name.
  WriteIndex(IndexBytes({{"FIRST.ZIP", 1}, {"LAST.ZIP", 2}}) + "TAIL.Z");
  EXPECT_TRUE(IsInFileIndex("LAST.ZIP"));
  EXPECT_FALSE(IsInFileIndex("TAIL.Z"));
}

TEST_F(DuplicateTest, BytesAfterTheNulDoNotCount) {
  FileIndexRecord record = FileIndexRecord::Make("A.ZIP", 1);
  // A.ZIP takes bytes 0 to 4 and its NUL byte 5, so the junk starts right behind the NUL.
  std::memcpy(record.name + 6, "JUNK", 4);
  WriteIndex(Bytes(record));
  EXPECT_TRUE(IsInFileIndex("A.ZIP"));
  EXPECT_FALSE(IsInFileIndex("A.ZIPJUNK"));
}

TEST_F(DuplicateTest, PathIsTheSameWithAndWithoutTrailingBackslash) {
  WriteIndex({{"TEST.ZIP", 1}});
  for (const char* dir : {"C:\\PB", "C:\\PB\\"}) {
    runState.hostDir = dir;
    EXPECT_EQ(FileIndexPath(), "C:\\PB\\FILESIDX.PB");
    EXPECT_TRUE(IsInFileIndex("TEST.ZIP")) << dir;
  }
}

TEST_F(DuplicateTest, UnreadableIndexEndsTheRunAfterAKey) {
  // No index is written here, so opening it fails.
  runState.busyMarkerPath = "C:\\PB\\SIV_BUSY.1";
  scenario.WriteFile(runState.busyMarkerPath, "John Doe");
  scenario.MakeDirs("C:\\ELSEWHERE");
  ChangeDir("C:\\ELSEWHERE");
  int polls = 0;
  scenario.host.onPoll = [&] {
    // The key arrives only at the third poll, which proves that the message waits for it.
    if (++polls == 3) scenario.host.AddKeys("x");
  };
  bool left = false;
  try {
    IsInFileIndex("TEST.ZIP");
  } catch (const ModuleExit& exit) {
    left = !exit.callerGone;
  }
  EXPECT_TRUE(left);
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(Output(),
            std::string("\x01") + MSG_INDEX_OPEN_FAILED + " \x07 " + MSG_INFORM_SYSOP + "\n");
  EXPECT_EQ(scenario.host.CurrentDosDir(), "C:\\UPSIEVE");
  // No file is under check, so leaving removes the busy marker.
  EXPECT_FALSE(scenario.Exists(runState.busyMarkerPath));
}

}  // namespace
}  // namespace filebase_test
