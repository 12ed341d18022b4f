// Finding the shipped files; see install_paths.h.
#include "host/terminal/install_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace {

// The directories of the layout, relative to the prefix, and the source and
// build trees of this binary; given by the build.
#ifndef UPSIEVE_INSTALL_BINDIR
#define UPSIEVE_INSTALL_BINDIR "bin"
#endif
#ifndef UPSIEVE_INSTALL_DATADIR
#define UPSIEVE_INSTALL_DATADIR "share"
#endif
#ifndef UPSIEVE_INSTALL_LIBDIR
#define UPSIEVE_INSTALL_LIBDIR "lib"
#endif
#ifndef UPSIEVE_SOURCE_CONTRIB
#define UPSIEVE_SOURCE_CONTRIB ""
#endif
#ifndef UPSIEVE_BUILD_MODULE_DIR
#define UPSIEVE_BUILD_MODULE_DIR ""
#endif

bool Exists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The prefix this binary is installed under: its directory less the binary
// directory of the layout ("bin", or "usr/bin" with an absolute layout).
std::string InstallPrefix() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = '\0';
  std::string dir = Parent(exe);
  std::string bindir = UPSIEVE_INSTALL_BINDIR;
  while (!bindir.empty() && bindir.back() == '/') bindir.pop_back();
  size_t levels = 1;
  for (char c : bindir)
    if (c == '/') ++levels;
  for (size_t i = 0; i < levels; ++i) dir = Parent(dir);
  return dir;
}

std::string UnderPrefix(const std::string& relative) {
  if (!relative.empty() && relative[0] == '/') return relative;
  std::string prefix = InstallPrefix();
  if (prefix.empty()) return "";
  return (prefix == "/" ? "" : prefix) + "/" + relative;
}

}  // namespace

std::string ShareDirectory() {
  std::string installed = UnderPrefix(std::string(UPSIEVE_INSTALL_DATADIR) + "/upsieve");
  if (Exists(installed + "/UPSIEVE.CFG")) return installed;
  std::string source = UPSIEVE_SOURCE_CONTRIB;
  if (Exists(source + "/UPSIEVE.CFG")) return source;
  return "";
}

std::string EditionModule(const std::string& edition) {
  std::string name = "upsieve_" + edition + ".so";
  std::string installed = UnderPrefix(std::string(UPSIEVE_INSTALL_LIBDIR) + "/upsieve/" + name);
  if (Exists(installed)) return installed;
  std::string built = std::string(UPSIEVE_BUILD_MODULE_DIR) + "/" + name;
  if (Exists(built)) return built;
  return "";
}
