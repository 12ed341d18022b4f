// The free names of BADDIR; see bad_dir_names.h.
#include "check/bad_dir_names.h"

#include "core/check_config.h"
#include "core/debug_log.h"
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

// Renames the file into BADDIR as `storedAs`; kErrWriteFault when it did
// not reach the disk.
int PlaceInBadDir(const std::string& source, const std::string& storedAs) {
  std::string target = checkConfig.badDir + storedAs;
  int result = dos::Current().Rename(source, target);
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

int StoreUnderFreeBadDirName(const std::string& source, const std::string& name,
                             std::string& storedAs) {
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
