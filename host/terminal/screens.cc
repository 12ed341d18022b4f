// Host screens; see screens.h.
#include "host/terminal/screens.h"

#include "dos/dos.h"

bool LoadHostScreen(const std::string& textDir, const std::string& name, HostScreen& screen) {
  // Only a bare name of up to eight characters: nothing that walks elsewhere.
  if (name.empty() || name.size() > 8 || !dos::IsValidShortName(name) ||
      name.find('.') != std::string::npos)
    return false;
  std::string dir = textDir;
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  for (const char* ext : {".ANS", ".ASC"}) {
    dos::File file;
    if (!file.Open(dir + name + ext, dos::File::kRead, false)) continue;
    screen.bytes.clear();
    char buffer[4096];
    long n;
    while ((n = file.Read(buffer, sizeof buffer)) > 0) screen.bytes.append(buffer, n);
    screen.ansi = ext[2] == 'N';
    return true;
  }
  return false;
}
