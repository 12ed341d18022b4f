// The drive map and current directory of PURG_SIV.
#include "purge/drives.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

// Loads the drive map, then tries to make the process's working directory current in the machine.
// Only an unusable map fails; any later failure leaves `cwdOnDrive` false and still returns true.
bool SetUpDrives(dos::Machine& machine, bool& cwdOnDrive, std::string& problem) {
  const char* env = std::getenv("UPSIEVE_DRIVES");
  std::string map = env != nullptr && *env != '\0' ? env : kDefaultDrives;
  if (!machine.LoadMapText(map)) {
    problem = "no usable drive in the drive map \"" + map + "\"";
    return false;
  }
  cwdOnDrive = false;
  std::vector<char> cwd(4096);
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return true;
  std::string dosPath = machine.DosPathOf(cwd.data());
  if (dosPath.size() < 2 || dosPath[1] != ':') return true;
  // Drives count from A as 0, so C: gives 2.
  int drive = std::toupper(static_cast<unsigned char>(dosPath[0])) - 'A';
  cwdOnDrive = machine.SetCurrentDrive(drive) && machine.ChangeDir(dosPath) == dos::kErrNone;
  return true;
}
