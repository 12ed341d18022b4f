// The quick name test of the index pass agrees with the record's own name
// comparison, at the edges of its first eight bytes and of the 13-byte field,
// and the test of sixteen records at a time finds what the test of each
// record finds, wherever the record lies in a run.
#include "filebase/name_matcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A record whose 13-byte field holds exactly `field` (no NUL added when it is
// 13 bytes long), then zeros.
FileIndexRecord RecordWithField(const std::string& field) {
  FileIndexRecord record{};
  std::memcpy(record.name, field.data(), std::min(field.size(), sizeof record.name));
  return record;
}

TEST(NameMatcher, MatchesExactlyWhereTheNamesCompareEqual) {
  const std::vector<std::string> fields = {"TEST.ZIP",
                                           "TEST.ZI",
                                           "TEST.ZIPX",
                                           "ABCDEFG",
                                           "ABCDEFGH",
                                           "ABCDEFGH.ZIP",
                                           "ABCDEFGH.ZIQ",
                                           "ABCDEFGHIJKLM",
                                           "",
                                           "A",
                                           std::string("A.ZIP\0JUNK", 10),
                                           std::string("ABCDEFGH\0X", 10)};
  const std::vector<std::string> names = {"TEST.ZIP",
                                          "TEST.ZI",
                                          "ABCDEFG",
                                          "ABCDEFGH",
                                          "ABCDEFGH.ZIP",
                                          "ABCDEFGHIJKLM",
                                          "ABCDEFGHIJKLMN",
                                          "",
                                          "A",
                                          "A.ZIP",
                                          std::string("A.ZIP\0JUNK", 10)};
  for (const std::string& field : fields) {
    FileIndexRecord record = RecordWithField(field);
    const char* bytes = reinterpret_cast<const char*>(&record);
    for (const std::string& name : names) {
      NameMatcher matcher(name);
      bool equal = record.CompareName(name) == 0;
      EXPECT_EQ(matcher.Matches(bytes), equal) << "record " << field << ", name " << name;
      EXPECT_EQ(matcher.AnyOf(bytes, 1), equal) << "record " << field << ", name " << name;
    }
  }
}

TEST(NameMatcher, FindsARecordAnywhereInARun) {
  // Runs of every length around the four records taken at a time, for a name
  // whose first eight bytes all count and for a shorter one.
  for (const std::string wanted : {"WANTED.ZIP", "W.ZIP"}) {
    for (size_t count = 1; count <= 9; ++count) {
      for (size_t at = 0; at < count; ++at) {
        std::vector<FileIndexRecord> records(count, FileIndexRecord::Make("OTHER.ZIP", 1));
        records[at] = FileIndexRecord::Make(wanted, 2);
        const char* bytes = reinterpret_cast<const char*>(records.data());
        EXPECT_TRUE(NameMatcher(wanted).AnyOf(bytes, count)) << wanted << " " << count << " " << at;
        EXPECT_FALSE(NameMatcher(wanted.substr(0, wanted.size() - 1)).AnyOf(bytes, count))
            << wanted << " " << count << " " << at;
      }
    }
  }
}

// A record of `name` whose bytes behind its NUL and whose area are not zeros,
// so that only the bytes that count can make it match.
FileIndexRecord WithJunkBehind(const std::string& name) {
  FileIndexRecord record;
  std::memset(&record, 0xA5, sizeof record);
  std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name));
  if (name.size() < sizeof record.name) record.name[name.size()] = '\0';
  return record;
}

// Two records that differ from `name` in one byte each, the first and the
// last that count: together they hold every byte of the name where it
// stands, which a test of several records at once must not take for a match.
std::vector<FileIndexRecord> NearMisses(const std::string& name) {
  size_t last = std::min(name.size() + 1, sizeof FileIndexRecord::name) - 1;
  std::vector<FileIndexRecord> records(2, WithJunkBehind(name));
  records[0].name[0] ^= 0x20;
  records[1].name[last] ^= 0x20;
  return records;
}

TEST(NameMatcher, GroupsOfRecordsFindWhatEachRecordFinds) {
  struct Case {
    const char* what;
    std::string name;
    std::string other;  // the record the run is made of
  };
  const Case cases[] = {
      {"a name of twelve characters", "ABCDEFGH.ZIP", "ABCDEFGH.ARJ"},
      {"a short name", "A.ZIP", "B.ZIP"},
      {"a name that differs in case only", "ReadMe.txt", "README.TXT"},
      {"a name that differs in the extension only", "FILE.ZIP", "FILE.ZIQ"},
      {"a name of thirteen bytes without a NUL", "ABCDEFGHIJKLM", "ABCDEFGHIJKL"},
      {"an empty name", "", "A"},
  };
  for (const Case& c : cases) {
    NameMatcher matcher(c.name);
    // Runs of every length around two groups and the records in front and
    // behind them; the name at every place, or nowhere.
    for (bool nearMisses : {false, true}) {
      for (size_t count = 0; count <= 40; ++count) {
        for (size_t at = 0; at <= count; ++at) {
          std::vector<FileIndexRecord> records(count, WithJunkBehind(c.other));
          std::vector<FileIndexRecord> misses = NearMisses(c.name);
          // Near misses and the other record in turns, each of them both among
          // the odd and the even records.
          for (size_t i = 0; nearMisses && i < count; ++i) {
            if ((i / 2) % 3 < 2) records[i] = misses[(i / 2) % 3];
          }
          if (at < count) records[at] = WithJunkBehind(c.name);
          const char* bytes = reinterpret_cast<const char*>(records.data());
          bool expected = at < count;
          EXPECT_EQ(matcher.AnyOf(bytes, count), expected)
              << c.what << ", " << nearMisses << " " << count << " " << at;
          EXPECT_EQ(matcher.AnyOfOneByOne(bytes, count), expected)
              << c.what << ", " << nearMisses << " " << count << " " << at;
        }
      }
    }
  }
}

}  // namespace
