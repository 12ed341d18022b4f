// Setting up bbshost's DOS machine; see host_paths.h.
#include "host/terminal/host_paths.h"

#include <unistd.h>

#include <cctype>

#include "dos/dos.h"

// Sets up the DOS machine from the settings and names files in the system directory. SetUpMachine
// maps the drives first, because the home directory is found through them. SystemFile gives DOS
// paths, while the log, user base and lock functions give host paths.
bool MapDrives(const Settings& settings, dos::Machine& machine, std::string& error) {
  for (const auto& [letter, dir] : settings.drives) {
    if (!machine.MapDrive(letter, dir)) {
      error = std::string("drive ") + letter + ": " + dir + " is no directory";
      return false;
    }
  }
  return true;
}

std::string SystemFile(const Settings& settings, const std::string& name) {
  std::string dir = settings.system;
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir + name;
}

bool SetUpMachine(const Settings& settings, dos::Machine& machine, std::string& error) {
  if (!MapDrives(settings, machine, error)) return false;
  const std::string& home = settings.home;
  // "D:\UPS" selects drive 'D' - 'A' = 3; a home without a letter stays on the current drive.
  if (home.size() >= 2 && home[1] == ':' &&
      !machine.SetCurrentDrive(std::toupper(static_cast<unsigned char>(home[0])) - 'A')) {
    error = "home " + home + " is on no mapped drive";
    return false;
  }
  if (machine.ChangeDir(home) != 0) {
    error = "home " + home + " is no directory";
    return false;
  }
  // Must follow ChangeDir, since CurrentHostDir reports the directory set there.
  if (chdir(machine.CurrentHostDir().c_str()) != 0) {
    error = "home " + home + " cannot be entered";
    return false;
  }
  return true;
}

namespace {
std::string InSystemDir(const Settings& settings, const dos::Machine& machine,
                        const std::string& name) {
  std::string dir = machine.HostPath(settings.system);
  // Without a host path the bare name is used, relative to the working directory; joining would
  // put the file in the root.
  if (dir.empty()) return name;
  return dir + "/" + name;
}
}  // namespace

std::string HostLogPath(const Settings& settings, const dos::Machine& machine) {
  return settings.log.empty() ? InSystemDir(settings, machine, "BBSHOST.LOG") : settings.log;
}

std::string UserBasePath(const Settings& settings, const dos::Machine& machine) {
  return settings.users.empty() ? InSystemDir(settings, machine, "USERS.DB") : settings.users;
}

std::string NodeLockPath(const Settings& settings, const dos::Machine& machine) {
  return InSystemDir(settings, machine, "BBSHOST.NOD");
}
