/*
 * Runs searches over a small tree of host files and checks the DOS names, data blocks and host
 * names that come out. First takes a snapshot of the matches and hands out the first, and Next
 * walks the rest until it returns false, which is why the loops here begin with First and test its
 * result. The expected lists are compared in order, so they also fix the order of the listing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>

#include "dos/dos.h"
#include "dos/test_drives.h"

namespace dos {
namespace {

using Names = std::vector<std::string>;

// C:\UP holds a plain file, a read-only one, a hidden one, one without an
// extension, a subdirectory, and a lower-case FILE_ID.DIZ.
class SearchTest : public DosDrives {
 protected:
  void SetUp() override {
    DosDrives::SetUp();
    MakeHostDir(C("UP"));
    // The five bytes are the size that the data block test expects.
    MakeFile(C("UP/TEST.ZIP"), "12345");
    MakeFile(C("UP/READONLY.TXT"));
    chmod(C("UP/READONLY.TXT").c_str(), 0444);
    // The leading dot alone makes this hidden; a search that asks for hidden entries shows it as
    // HIDDEN~1.
    MakeFile(C("UP/.hidden"));
    MakeFile(C("UP/README"));
    MakeFile(C("UP/file_id.diz"));
    MakeHostDir(C("UP/SUB"));
  }
};

struct PatternCase {
  const char* pattern;
  uint8_t mask;
  Names found;
};

// The mask only adds entries: SUB is found with kAttrDirectory and missed with 0, even when named
// in full, while plain and read-only files come up under either. The pattern "*." takes names
// without an extension, which lets in "." and ".." as well as README and SUB.
TEST_F(SearchTest, FindsWhatPatternAndMaskAllow) {
  const PatternCase cases[] = {
      {"C:\\UP\\*.*", 0, {"FILE_ID.DIZ", "README", "READONLY.TXT", "TEST.ZIP"}},
      {"C:\\UP\\*.*", kAttrArchive, {"FILE_ID.DIZ", "README", "READONLY.TXT", "TEST.ZIP"}},
      {"C:\\UP\\*.*",
       kAttrDirectory,
       {".", "..", "FILE_ID.DIZ", "README", "READONLY.TXT", "SUB", "TEST.ZIP"}},
      {"C:\\UP\\*.*",
       kAttrHidden,
       {"FILE_ID.DIZ", "HIDDEN~1", "README", "READONLY.TXT", "TEST.ZIP"}},
      {"C:\\UP\\????????.???", 0, {"FILE_ID.DIZ", "README", "READONLY.TXT", "TEST.ZIP"}},
      {"C:\\UP\\*.", kAttrDirectory, {".", "..", "README", "SUB"}},
      {"C:\\UP\\*.", 0, {"README"}},
      {"C:\\UP\\FILE_ID.DIZ", 0, {"FILE_ID.DIZ"}},
      {"c:/up/file_id.diz", 0, {"FILE_ID.DIZ"}},
      {"C:\\UP\\*.ZIP", 0, {"TEST.ZIP"}},
      {"C:\\UP\\README", 0, {"README"}},
      {"C:\\UP\\SUB", 0, {}},
      {"C:\\UP\\SUB", kAttrDirectory, {"SUB"}},
      {"C:\\UP\\*.ARJ", 0xFF, {}},
      {"C:\\MISSING\\*.*", 0, {}},
      // The root holds no "." and "..".
      {"C:\\*.*", kAttrDirectory, {"UP"}},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(Find(c.pattern, c.mask), c.found) << c.pattern << " mask " << int(c.mask);
  }
}

TEST_F(SearchTest, RelativeToTheCurrentDirectory) {
  ASSERT_EQ(machine_.ChangeDir("C:\\UP\\SUB"), kErrNone);
  // From C:\UP\SUB the ".." leads to UP, where TEST.ZIP lies; the next pattern lists SUB itself,
  // which is empty but for its two dot entries.
  EXPECT_EQ(Find("..\\*.ZIP", 0), Names{"TEST.ZIP"});
  EXPECT_EQ(Find("C:*.*", kAttrDirectory), (Names{".", ".."}));
}

TEST_F(SearchTest, DataBlockDescribesTheEntry) {
  struct tm when {};
  // A tm counts years from 1900 and months from 0, so 99 and 11 stand for December 1999.
  when.tm_year = 1999 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 31;
  when.tm_hour = 23;
  when.tm_min = 59;
  // DOS keeps time in steps of two seconds, so an even second comes back unchanged.
  when.tm_sec = 58;
  // A negative value lets mktime work out whether daylight saving time applies.
  when.tm_isdst = -1;
  // The second time is the modification time, which is the one the data block shows.
  struct timeval times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  ASSERT_EQ(utimes(C("UP/TEST.ZIP").c_str(), times), 0);
  Search search;
  FindData data;
  ASSERT_TRUE(search.First("C:\\UP\\TEST.ZIP", 0, data));
  EXPECT_STREQ(data.name, "TEST.ZIP");
  EXPECT_EQ(data.size, 5u);
  EXPECT_EQ(data.attrib, kAttrArchive);
  EXPECT_EQ(data.date, PackDate(1999, 12, 31));
  EXPECT_EQ(data.time, PackTime(23, 59, 58));
  EXPECT_FALSE(search.Next(data));

  // First drops the matches of the search before, so one object can be used again.
  ASSERT_TRUE(search.First("C:\\UP\\READONLY.TXT", 0, data));
  EXPECT_EQ(data.attrib, kAttrArchive | kAttrReadOnly);
  ASSERT_TRUE(search.First("C:\\UP\\SUB", kAttrDirectory, data));
  EXPECT_EQ(data.attrib, kAttrDirectory);
  EXPECT_EQ(data.size, 0u);
}

// Entries the filter keeps come with their whole attributes and still pass
// the mask; the rest are not found.
TEST_F(SearchTest, KeepOnlyLeavesOutWhatItTurnsDown) {
  ASSERT_EQ(machine_.SetAttributes("C:\\UP\\TEST.ZIP", kAttrSystem), kErrNone);
  struct Case {
    uint8_t mask;
    Names found;
    std::vector<uint8_t> attribs;
  } cases[] = {
      {0, {"READONLY.TXT"}, {kAttrArchive | kAttrReadOnly}},
      {kAttrSystem,
       {"READONLY.TXT", "TEST.ZIP"},
       {kAttrArchive | kAttrReadOnly, kAttrArchive | kAttrSystem}},
  };
  for (const Case& c : cases) {
    Search search;
    std::vector<uint8_t> seenAttribs;
    // The filter runs inside First, so it has to be set before that call. TEST.ZIP reaches it
    // under both masks, because its system bit is read only once the filter has kept it; that
    // makes four calls each time.
    search.KeepOnly([&](const FindData& data) {
      seenAttribs.push_back(data.attrib);
      return std::string(data.name) != "README" && std::string(data.name) != "FILE_ID.DIZ";
    });
    Names found;
    std::vector<uint8_t> attribs;
    FindData data;
    for (bool more = search.First("C:\\UP\\*.*", c.mask, data); more; more = search.Next(data)) {
      found.push_back(data.name);
      attribs.push_back(data.attrib);
    }
    EXPECT_EQ(found, c.found) << int(c.mask);
    EXPECT_EQ(attribs, c.attribs) << int(c.mask);
    // The filter sees no attributes, and neither the hidden file nor the
    // directory, which the mask leaves out by their names and kinds.
    EXPECT_EQ(seenAttribs, std::vector<uint8_t>(4, 0)) << int(c.mask);
  }
}

TEST_F(SearchTest, DeletionsDuringTheWalkDoNotDisturbIt) {
  for (int i = 0; i < 50; ++i) MakeFile(C("UP/F" + std::to_string(i) + ".DAT"));
  Search search;
  FindData data;
  int seen = 0;
  for (bool more = search.First("C:\\UP\\*.DAT", 0, data); more; more = search.Next(data)) {
    ++seen;
    // The snapshot still holds the entry deleted ahead of the walk.
    int expected = std::string(data.name) == "F49.DAT" ? kErrFileNotFound : kErrNone;
    EXPECT_EQ(machine_.Delete(std::string("C:\\UP\\") + data.name), expected) << data.name;
    // F49.DAT is deleted during the first step, before its own turn. It still comes up later,
    // where Delete finds no file, and the count stays at 50.
    if (seen == 1) {
      EXPECT_EQ(machine_.Delete("C:\\UP\\F49.DAT"), kErrNone);
    }
  }
  EXPECT_EQ(seen, 50);
  // A new search reads the directory again and no longer finds the deleted files.
  EXPECT_EQ(Find("C:\\UP\\*.DAT", 0), Names{});
}

TEST_F(SearchTest, TwoSearchesKeepApart) {
  Search outer, inner;
  FindData a, b;
  ASSERT_TRUE(outer.First("C:\\UP\\*.ZIP", 0, a));
  ASSERT_TRUE(inner.First("C:\\UP\\*.DIZ", 0, b));
  EXPECT_STREQ(a.name, "TEST.ZIP");
  EXPECT_STREQ(b.name, "FILE_ID.DIZ");
  // The outer search had a single match; a true here would mean that the inner one had added to
  // its entries or moved its position.
  EXPECT_FALSE(outer.Next(a));
}

// The long name loses its spaces, keeps six letters and gains a number, with the extension cut to
// three: AVERYL~1.TEX. Of the two names that differ only in case, README.TXT keeps its own and
// readme.txt becomes README~1.TXT.
TEST_F(SearchTest, LongAndClashingNamesAreFoundUnderTheirAliases) {
  MakeHostDir(C("LONG"));
  MakeFile(C("LONG/A Very Long Name.text"));
  MakeFile(C("LONG/readme.txt"));
  MakeFile(C("LONG/README.TXT"));
  EXPECT_EQ(Find("C:\\LONG\\*.*", 0), (Names{"AVERYL~1.TEX", "README.TXT", "README~1.TXT"}));
  // The aliases stay the same from one listing to the next.
  EXPECT_EQ(Find("C:\\LONG\\*.*", 0), (Names{"AVERYL~1.TEX", "README.TXT", "README~1.TXT"}));
  // Each match of a search names the host entry behind it.
  Search search;
  FindData found;
  Names hostNames;
  for (bool more = search.First("C:\\LONG\\*.*", 0, found); more; more = search.Next(found))
    hostNames.push_back(search.HostName());
  // These stand in the order of the aliases above, so README~1.TXT, the third, belongs to
  // readme.txt.
  EXPECT_EQ(hostNames, (Names{"A Very Long Name.text", "README.TXT", "readme.txt"}));
  // Every operation finds the entry behind an alias.
  EXPECT_EQ(machine_.HostPath("C:\\LONG\\README~1.TXT"), C("LONG/readme.txt"));
  // A DOS name means the entry seen under it, whatever the case given.
  EXPECT_EQ(machine_.HostPath("C:\\LONG\\readme.txt"), C("LONG/README.TXT"));
  // A long host name is also found when typed in full, in any case, without its alias.
  EXPECT_EQ(machine_.HostPath("C:\\LONG\\a very long name.TEXT"), C("LONG/A Very Long Name.text"));
  EXPECT_EQ(machine_.Delete("C:\\LONG\\AVERYL~1.TEX"), kErrNone);
  EXPECT_FALSE(Exists(C("LONG/A Very Long Name.text")));
  // Deleting by alias must remove readme.txt alone; the last check shows that its upper-case
  // neighbour is still there.
  EXPECT_EQ(machine_.Delete("C:\\LONG\\README~1.TXT"), kErrNone);
  EXPECT_FALSE(Exists(C("LONG/readme.txt")));
  EXPECT_TRUE(Exists(C("LONG/README.TXT")));
}

}  // namespace
}  // namespace dos
