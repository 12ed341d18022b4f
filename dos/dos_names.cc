// DOS names: the 8.3 form, wildcard patterns, and the short aliases that host
// names which are no valid 8.3 names are seen under.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

namespace {

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Characters DOS accepts in an 8.3 name besides letters and digits. Bytes above
// 0x7F depend on a code page and are left out.
bool IsShortNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  static const std::string kExtra = "!#$%&'()-@^_`{}~";
  return kExtra.find(c) != std::string::npos;
}

// True for a name that is its own 8.3 name: valid and in upper case.
bool IsOwnShortName(const std::string& name) {
  size_t dot = name.find('.');
  size_t base = dot == std::string::npos ? name.size() : dot;
  if (base == 0 || base > 8) return false;
  if (dot != std::string::npos && (name.size() - dot - 1 == 0 || name.size() - dot - 1 > 3))
    return false;
  for (size_t i = 0; i < name.size(); ++i) {
    // A second dot is no short name character either.
    if (i != dot && !IsShortNameChar(name[i])) return false;
  }
  return true;
}

struct NameParts {
  std::string base;
  std::string ext;
};

// Splits a name or pattern at its first dot; "." and ".." are all base, as in
// the directory entries that hold them.
NameParts SplitAtDot(const std::string& text) {
  if (text == "." || text == "..") return {text, ""};
  size_t dot = text.find('.');
  if (dot == std::string::npos) return {text, ""};
  return {text.substr(0, dot), text.substr(dot + 1)};
}

// One field of a name against the same field of a pattern: "?" matches one
// character or the blank padding after the name, "*" matches the rest of the
// field, anything else matches itself. Both are upper case.
bool MatchField(const std::string& name, const std::string& pattern) {
  size_t at = 0;
  for (char c : pattern) {
    if (c == '*') return true;
    if (c == '?') {
      ++at;
      continue;
    }
    if (at >= name.size() || name[at] != c) return false;
    ++at;
  }
  return at >= name.size();
}

std::string KeepShortNameChars(const std::string& text) {
  std::string kept;
  for (char c : text) {
    char u = UpperChar(c);
    if (IsShortNameChar(u)) kept += u;
  }
  return kept;
}

// The VFAT way: upper case, invalid characters dropped, the base cut to leave
// room for "~N", the extension cut to three. For N of one width the alias
// depends only on the cut base, so `firstFree` remembers per cut base, width
// and extension the number below which all are taken: a directory of many
// similar names is aliased in linear time.
std::string MakeAlias(const std::string& hostName, const std::set<std::string>& taken,
                      std::map<std::string, unsigned>& firstFree) {
  size_t start = hostName.find_first_not_of('.');
  std::string name = start == std::string::npos ? "" : hostName.substr(start);
  size_t dot = name.rfind('.');
  std::string base = KeepShortNameChars(dot == std::string::npos ? name : name.substr(0, dot));
  std::string ext = dot == std::string::npos ? "" : KeepShortNameChars(name.substr(dot + 1));
  if (ext.size() > 3) ext.resize(3);
  if (base.empty()) base = "_";
  unsigned low = 1;
  for (size_t digits = 1; digits <= 7; ++digits, low *= 10) {
    std::string cut = base.substr(0, 7 - digits);
    unsigned& n = firstFree[cut + "." + ext + "~" + std::to_string(digits)];
    if (n < low) n = low;
    for (; n < low * 10; ++n) {
      std::string candidate = cut + "~" + std::to_string(n);
      if (!ext.empty()) candidate += "." + ext;
      if (taken.count(candidate) == 0) return candidate;
    }
  }
  return "~";  // ten million aliases of one base: none is left
}

}  // namespace

std::string ToUpper(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

bool HasWildcards(const std::string& part) { return part.find_first_of("*?") != std::string::npos; }

bool IsCreatableName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
    if (std::string("\"*?<>|\\/:").find(c) != std::string::npos) return false;
  }
  return true;
}

bool IsValidShortName(const std::string& name) {
  std::string upper = ToUpper(name);
  size_t dot = upper.find('.');
  std::string base = upper.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : upper.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base) {
    if (!IsShortNameChar(c)) return false;
  }
  for (char c : ext) {
    if (!IsShortNameChar(c)) return false;
  }
  return true;
}

bool CouldBeAlias(const std::string& name) {
  if (name == "~") return true;
  std::string base = name.substr(0, name.find('.'));
  size_t tilde = base.rfind('~');
  if (tilde == std::string::npos || tilde == 0 || tilde + 1 == base.size()) return false;
  return base.find_first_not_of("0123456789", tilde + 1) == std::string::npos;
}

bool MatchPattern(const std::string& name, const std::string& pattern) {
  NameParts n = SplitAtDot(ToUpper(name));
  NameParts p = SplitAtDot(ToUpper(pattern));
  return MatchField(n.base, p.base) && MatchField(n.ext, p.ext);
}

std::vector<std::string> AssignShortNames(const std::vector<std::string>& hostNames) {
  // Most directories hold such names alone: each keeps its own.
  if (std::all_of(hostNames.begin(), hostNames.end(), IsOwnShortName)) return hostNames;
  std::vector<std::string> result(hostNames.size());
  std::map<std::string, std::vector<size_t>> byShortName;
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (IsValidShortName(hostNames[i])) byShortName[ToUpper(hostNames[i])].push_back(i);
  }
  std::set<std::string> taken;
  for (const auto& [shortName, indexes] : byShortName) {
    size_t keeper = indexes.front();
    for (size_t i : indexes) {
      if (hostNames[i] == shortName) {
        keeper = i;
        break;
      }
    }
    result[keeper] = shortName;
    taken.insert(shortName);
  }
  std::map<std::string, unsigned> firstFree;
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (!result[i].empty()) continue;
    result[i] = MakeAlias(hostNames[i], taken, firstFree);
    taken.insert(result[i]);
  }
  return result;
}

}  // namespace dos
