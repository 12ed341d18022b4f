/*
 * Checks DOS wildcard matching, the test for valid 8.3 names, and the aliases given to host names
 * that are not valid ones. Tables of inputs and expected results drive the string functions, and a
 * loop of random strings shows that they cope with odd bytes. An alias depends on the other names
 * in its directory, so those checks pass whole sorted lists to AssignShortNames and compare the
 * results by position. The lookup check makes real files in a temporary directory, because
 * LookupEntry works on an open directory descriptor.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {
namespace {

struct PatternCase {
  const char* name;
  const char* pattern;
  bool match;
};

TEST(MatchPattern, HasTheDosWildcardMeaning) {
  // Name and pattern are split at their first dot and the two fields compared apart. So "*." wants
  // an empty extension, and TEST.ZIP fails with ZIP left over. In TET.ZIP the "?" takes the second
  // T, which leaves nothing for the T that follows it in the pattern.
  const PatternCase cases[] = {
      {"TEST.ZIP", "*.*", true},
      {"README", "*.*", true},
      {"README", "*.", true},
      {"TEST.ZIP", "*.", false},
      {"TEST.ZIP", "????????.???", true},
      {"A.B", "????????.???", true},
      {"NOEXT", "????????.???", true},
      {"FILE_ID.DIZ", "FILE_ID.DIZ", true},
      {"file_id.diz", "FILE_ID.DIZ", true},
      {"FILE_ID.DIZ", "file_id.diz", true},
      {"FILE_ID.DIZ", "FILE_ID.DI", false},
      {"FILE_ID.DI", "FILE_ID.DIZ", false},
      {"TEST.ZIP", "*.ZIP", true},
      {"TEST.ARJ", "*.ZIP", false},
      {"TEST.ZIP", "T*.Z*", true},
      {"TEST.ZIP", "TE?T.ZIP", true},
      {"TEXT.ZIP", "TE?T.ZIP", true},
      {"TET.ZIP", "TE?T.ZIP", false},
      // "?" also matches the padding after a short name.
      {"TES.ZIP", "TES?.ZIP", true},
      // "*" without a dot stands for names without an extension only.
      {"TEST", "*", true},
      {"TEST.ZIP", "*", false},
      {"TEST", "TEST", true},
      {"TEST", "TEST.", true},
      {"TEST", "TEST.*", true},
      {"TEST.Z", "TEST.*", true},
      // Characters after "*" within a field do not count.
      {"TEST.ZIP", "*ST.ZIP", true},
      {"LONGFILE.TXT", "LONGFILENAME.TXT", false},
      {".", "*.*", true},
      {"..", "*.", true},
      {".", "????????", true},
      {".", "FILE_ID.DIZ", false},
      {"..", "*.ZIP", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(MatchPattern(c.name, c.pattern), c.match) << c.name << " against " << c.pattern;
  }
}

TEST(MatchPattern, NeverFailsOnAnyInput) {
  // The fixed seed gives the same strings on each run, so a failure can be repeated.
  std::mt19937 random(29);
  const char kChars[] = "*?.\\/:AZaz09~ \x01\xff";
  // The array's own terminator is cut off and a NUL added explicitly, so that strings with a NUL
  // inside are tried as well.
  const std::string alphabet = std::string(kChars, sizeof kChars - 1) + '\0';
  for (int round = 0; round < 20000; ++round) {
    std::string name, pattern;
    for (int i = random() % 20; i > 0; --i) name += alphabet[random() % alphabet.size()];
    for (int i = random() % 20; i > 0; --i) pattern += alphabet[random() % alphabet.size()];
    (void)MatchPattern(name, pattern);
    (void)MatchPattern(pattern, name);
    (void)IsValidShortName(name);
  }
}

TEST(IsValidShortName, AcceptsUpperCasedEightDotThree) {
  // "NAME." fails for its empty extension, and "A.B.C" because all after the first dot is taken as
  // the extension, where a second dot is not allowed. Lower case passes since the name is
  // upper-cased before the check.
  const std::pair<const char*, bool> cases[] = {
      {"TEST.ZIP", true},   {"test.zip", true},      {"FILE_ID.DIZ", true},
      {"README", true},     {"12345678.123", true},  {"A~1.B", true},
      {"123456789", false}, {"A.1234", false},       {"A.B.C", false},
      {".PROFILE", false},  {"NAME.", false},        {"", false},
      {".", false},         {"..", false},           {"SP ACE.TXT", false},
      {"PLUS+.TXT", false}, {"\xc3\xa4.TXT", false}, {"A*.TXT", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(IsValidShortName(name), valid) << name;
}

struct AliasCase {
  std::vector<std::string> hostNames;  // sorted, as a listing gives them
  // Matched by position: dosNames[i] is the name expected for hostNames[i].
  std::vector<std::string> dosNames;
};

TEST(AssignShortNames, KeepsValidNamesAndAliasesTheRest) {
  // Aliases split at the last dot, unlike patterns: "A.B.C" has the base "A.B", loses the inner
  // dot and becomes AB~1.C. Leading dots are skipped first, so ".profile" has no extension. A base
  // with no usable character left becomes "_".
  const AliasCase cases[] = {
      {{"README.TXT", "file_id.diz"}, {"README.TXT", "FILE_ID.DIZ"}},
      // Names that are their own short names, however many, keep them.
      {{"A.B", "FILE_ID.DIZ", "LEVEL01.DAT", "NOEXT", "X~1.TXT", "{}~!.$%&"},
       {"A.B", "FILE_ID.DIZ", "LEVEL01.DAT", "NOEXT", "X~1.TXT", "{}~!.$%&"}},
      // One that is not spoils none of them.
      {{"A.B", "A.B.C", "ABCDEFGHI", "LEVEL01.DAT", "Lower.dat", "TOOLONGX.ABCD", "X."},
       {"A.B", "AB~1.C", "ABCDEF~1", "LEVEL01.DAT", "LOWER.DAT", "TOOLON~1.ABC", "X~1"}},
      {{"LongFileName.txt"}, {"LONGFI~1.TXT"}},
      {{"LongFileName.txt", "LongFileNumber.txt"}, {"LONGFI~1.TXT", "LONGFI~2.TXT"}},
      // On a case clash the name already in upper case keeps it.
      {{"README.TXT", "readme.txt"}, {"README.TXT", "README~1.TXT"}},
      {{"ReadMe.txt", "readme.txt"}, {"README.TXT", "README~1.TXT"}},
      {{".profile"}, {"PROFIL~1"}},
      {{"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
      {{"my file+1.text"}, {"MYFILE~1.TEX"}},
      {{"\xc3\xa4\xc3\xb6"}, {"_~1"}},
      // An alias never takes a name that a valid entry has.
      {{"LONGFI~1.TXT", "LongFileName.txt"}, {"LONGFI~1.TXT", "LONGFI~2.TXT"}},
  };
  for (const AliasCase& c : cases) {
    EXPECT_EQ(AssignShortNames(c.hostNames), c.dosNames) << c.hostNames.front();
  }
}

TEST(CouldBeAlias, TellsTheFormOfAnAlias) {
  // The last tilde counts, which is why "A~B~12.C" passes. It needs something before it and digits
  // alone between it and the dot or end.
  const std::pair<const char*, bool> cases[] = {
      {"LONGFI~1.TXT", true}, {"LONGN~10.TXT", true}, {"PROFIL~1", true},
      {"_~1", true},          {"A~B~12.C", true},     {"~", true},
      {"~SP00001", false},    {"FILE~.TXT", false},   {"FILE~1X.TXT", false},
      {"README.TXT", false},  {"~1", false},          {"", false},
  };
  for (const auto& [name, alias] : cases) EXPECT_EQ(CouldBeAlias(name), alias) << name;
  // Every alias a listing gives has the form.
  std::vector<std::string> names = {"a~b long name.txt", ".profile", "\xc3\xa4", "x.tar.gz"};
  // Enough names for three widths of number: LONGNA~1 to ~9 serve 9 of them, LONGN~10 to ~99
  // another 90, and LONG~100 onwards the last 21.
  for (int i = 0; i < 120; ++i) names.push_back("Long Name " + std::to_string(i) + ".text");
  // AssignShortNames requires sorted names.
  std::sort(names.begin(), names.end());
  std::vector<std::string> shortNames = AssignShortNames(names);
  for (size_t i = 0; i < names.size(); ++i) {
    if (!IsValidShortName(names[i])) {
      EXPECT_TRUE(CouldBeAlias(shortNames[i])) << shortNames[i];
    }
  }
}

// A name with a tilde that no alias can have names only the entry that bears
// it; one of alias form finds its entry in any case.
TEST(LookupEntry, FindsAliasesAndTildeNamesWithoutMixingThem) {
  // mkdtemp writes the final name over the X's in this string, so the path is usable only after
  // that call.
  std::string base = (std::filesystem::temp_directory_path() / "dos_lookup.XXXXXX").string();
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  std::string dir = base;
  for (const char* name : {"Long File Name.txt", "~sp00001", "a~b"}) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  Fd fd = OpenHostDir(dir);
  ASSERT_TRUE(fd.ok());
  // An empty host name means that the lookup must find nothing. LONGFI~2.TXT has the form of an
  // alias, but only one file here has that stem.
  const std::pair<const char*, const char*> cases[] = {
      {"LONGFI~1.TXT", "Long File Name.txt"},
      {"longfi~1.txt", "Long File Name.txt"},
      {"~SP00001", "~sp00001"},
      {"~SP00002", ""},
      {"A~B", "a~b"},
      {"LONGFI~2.TXT", ""},
  };
  for (const auto& [part, hostName] : cases) {
    Entry entry;
    struct stat st {};
    bool found = LookupEntry(fd.get(), part, entry, &st);
    EXPECT_EQ(found ? entry.hostName : "", hostName) << part;
    if (found) {
      // A zeroed st would fail here, so this also shows that the lookup filled it in.
      EXPECT_TRUE(S_ISREG(st.st_mode)) << part;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(AssignShortNames, GoesBeyondNineAliases) {
  std::vector<std::string> names;
  // Two-digit numbers keep the list sorted, and bases of ten characters force an alias for each
  // name.
  for (int i = 10; i < 22; ++i) names.push_back("longname" + std::to_string(i) + ".txt");
  std::vector<std::string> aliases = AssignShortNames(names);
  // The number and its tilde share the eight characters with the base: "LONGNA" leaves room for
  // one digit, and the tenth name has to shorten it to "LONGN".
  EXPECT_EQ(aliases[8], "LONGNA~9.TXT");
  EXPECT_EQ(aliases[9], "LONGN~10.TXT");
  for (const std::string& alias : aliases) EXPECT_TRUE(IsValidShortName(alias)) << alias;
}

TEST(AssignShortNames, ManySimilarNamesGetDistinctAliases) {
  std::vector<std::string> names;
  for (int i = 0; i < 12000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%05d.zip", i);
    names.push_back(name);
  }
  std::vector<std::string> aliases = AssignShortNames(names);
  std::set<std::string> distinct(aliases.begin(), aliases.end());
  EXPECT_EQ(distinct.size(), names.size());
  for (const std::string& alias : aliases) ASSERT_TRUE(IsValidShortName(alias)) << alias;
  // Numbering starts afresh for each cut base, so file10000 gets ~1 although thousands of aliases
  // are taken. Names that find their one-digit numbers used up move on to shorter bases: 108 + 180
  // + 900 + 9000 aliases have one to four digits, and the other 1812 run from FI~10000.
  EXPECT_EQ(aliases.front(), "FILE00~1.ZIP");
  EXPECT_EQ(aliases[10000], "FILE10~1.ZIP");
}

}  // namespace
}  // namespace dos
