// The free names of BADDIR; see bad_dir.h.
#include "check/bad_dir.h"

#include <cctype>

#include "check/flushed_copy.h"
#include "core/check_config.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/run_state.h"
#include "dos/dos.h"

namespace {

// The largest suffix tried: far more than a BADDIR ever holds of one name.
constexpr int kLastSuffix = 99999;

// NAME.EXT with the base cut so that "~N" fits the eight characters.
std::string Numbered(const std::string& name, int number) {
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  std::string suffix = "~" + std::to_string(number);
  return base.substr(0, 8 - suffix.size()) + suffix + extension;
}

std::string Candidate(const std::string& name, int number) {
  return number == 0 ? name : Numbered(name, number);
}

bool Taken(const std::string& name) {
  return dos::KindOf(dos::Current(), checkConfig.badDir + name) != dos::EntryKind::kMissing;
}

// The node's own name in BADDIR for a copy on its way to its name there.
std::string CopyPath() {
  std::string node = NodeText();
  return checkConfig.badDir + "~SIVBAD." + (node.empty() ? std::string("$$$") : node);
}

// BADDIR on another file system of the same drive (a disk mounted inside
// the BBS tree), which no rename reaches: the file is copied there whole
// and flushed, renamed to its name (never replacing) and its entry flushed,
// and only then is the source deleted. A stop in between leaves the source
// where it was.
int CopyToBadDir(const std::string& source, const std::string& storedAs) {
  std::string copy = CopyPath();
  std::string target = checkConfig.badDir + storedAs;
  if (!CopyFlushed(source, copy)) {
    DebugLogF("%s not copied to %s", source.c_str(), copy.c_str());
    return dos::kErrWriteFault;
  }
  int result = dos::Current().Rename(copy, target);
  if (result != dos::kErrNone) {
    DeleteFile(copy);
    return result;
  }
  if (dos::Current().FlushDirectoryOf(target) != dos::kErrNone) {
    DeleteFile(target);
    DebugLogF("%s not flushed to the disk in %s", storedAs.c_str(), checkConfig.badDir.c_str());
    return dos::kErrWriteFault;
  }
  if (DeleteFile(source) != dos::kErrNone) {
    // Kept where it came from, so it is not in both places.
    DeleteFile(target);
    return dos::kErrAccessDenied;
  }
  return dos::kErrNone;
}

bool SameDrive(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && std::toupper(a[0]) == std::toupper(b[0]);
}

// Renames the file into BADDIR as `storedAs`, or copies it there when the
// two lie on different file systems; kErrWriteFault when it did not reach
// the disk.
int PlaceInBadDir(const std::string& source, const std::string& storedAs) {
  std::string target = checkConfig.badDir + storedAs;
  int result = dos::Current().Rename(source, target);
  if (result == dos::kErrNotSameDevice && SameDrive(source, checkConfig.badDir)) {
    return CopyToBadDir(source, storedAs);
  }
  if (result == dos::kErrNone && dos::Current().FlushDirectoryOf(target) != dos::kErrNone) {
    // An entry that may not survive a power loss: the file goes back.
    dos::Current().Rename(target, source);
    DebugLogF("%s not flushed to the disk in %s", storedAs.c_str(), checkConfig.badDir.c_str());
    return dos::kErrWriteFault;
  }
  return result;
}

}  // namespace

std::string FreeBadDirName(const std::string& name) {
  for (int number = 0; number <= kLastSuffix; ++number) {
    std::string candidate = Candidate(name, number);
    if (!Taken(candidate)) return candidate;
  }
  return name;
}

int MoveToBadDir(const std::string& source, const std::string& name, std::string& storedAs) {
  int result = dos::kErrAccessDenied;
  for (int number = 0; number <= kLastSuffix; ++number) {
    storedAs = Candidate(name, number);
    if (Taken(storedAs)) continue;
    // The rename never replaces: another node that took the name meanwhile
    // makes it fail, and the next name is tried.
    result = PlaceInBadDir(source, storedAs);
    if (result == dos::kErrWriteFault) {
      storedAs = name;
      return result;
    }
    if (result == dos::kErrNone) {
      if (storedAs != name) {
        DebugLogF("%s stored in %s as %s", name.c_str(), checkConfig.badDir.c_str(),
                  storedAs.c_str());
      }
      return result;
    }
    if (!Taken(storedAs)) break;
  }
  storedAs = name;
  return result;
}
