// PURG_SIV: deletes a directory tree, files, subdirectories and the directory
// itself, depth-first along the first subdirectory found, starting again from
// the top after every directory removed.
//
//   purg_siv [DIRECTORY] [/V] [/P] [/N]
//   purg_siv /? | -h | --help | --version
//
// DIRECTORY is a DOS path on the drives of UPSIEVE_DRIVES (see drives.h);
// without it the current directory is the top. Exit codes: 255 when the
// deletion loop has ended (normally after the top directory is gone, or at the
// first directory that cannot be removed), 1 when the confirmation is declined,
// 2 when a file cannot be deleted, 3 when the drive map or the arguments
// cannot be used.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dos/dos.h"
#include "purge/drives.h"
#include "purge/purge.h"
#include "purge/usage.h"

namespace {

constexpr int kDeclined = 1;
constexpr int kLoopEnded = 255;
constexpr int kCannotStart = 3;

// True when the path needs the current directory to mean anything: it has no
// backslash after its optional drive letter.
bool IsRelative(const std::string& path) {
  size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  return start >= path.size() || path[start] != '\\';
}

// Calls FileExist until no file is left; false when one cannot be deleted.
bool KillFiles(const std::string& directory) {
  int found;
  while ((found = FileExist(directory)) == 1) DoNothing();
  return found != kUndeletable;
}

// Help, version or an unknown option: answered before any drive is looked at.
int AnswerUsageRequest(UsageRequest request, const std::string& unknown) {
  if (request == UsageRequest::kHelp) {
    std::fputs(kPurgeUsage, stdout);
    return 0;
  }
  if (request == UsageRequest::kVersion) {
    std::fputs(kPurgeVersion, stdout);
    return 0;
  }
  std::fprintf(stderr, "purg_siv: unknown option %s (purg_siv /? shows the usage)\n",
               unknown.c_str());
  return kCannotStart;
}

}  // namespace

int main(int argc, char** argv) {
  std::string unknown;
  UsageRequest request = FindUsageRequest(argc, argv, unknown);
  if (request != UsageRequest::kNone) return AnswerUsageRequest(request, unknown);

  dos::Machine machine;
  bool cwdOnDrive = false;
  std::string problem;
  if (!SetUpDrives(machine, cwdOnDrive, problem)) {
    std::fprintf(stderr, "purg_siv: %s\n", problem.c_str());
    return kCannotStart;
  }
  dos::SetCurrent(&machine);

  for (int cnt = 1; cnt < argc; ++cnt) {
    std::string arg = argv[cnt];
    if (arg.empty()) {
      // An empty name would make the top the root of the current drive.
      std::fprintf(stderr, "purg_siv: empty directory argument\n");
      return kCannotStart;
    }
    if (arg[0] != '/') {
      homeDir = arg;
      if (homeDir.back() != '\\') homeDir += '\\';
    } else if (arg == "/V" || arg == "/v") {
      VERBOSE = true;
    } else if (arg == "/P" || arg == "/p") {
      PROBOARD = true;
    } else if (arg == "/N" || arg == "/n") {
      PROMPT = false;
    }
  }
  if (!cwdOnDrive && (homeDir.empty() || IsRelative(homeDir))) {
    std::fprintf(stderr, "purg_siv: the current directory is on no DOS drive\n");
    return kCannotStart;
  }
  if (homeDir.empty()) {
    std::string p;
    machine.GetCurrentDir(0, p);
    homeDir = "\\" + p;
    if (homeDir.back() != '\\') homeDir += '\\';
  }

  currDir = homeDir;
  // The host runs this with its log as output: no screen to clear there.
  if (isatty(STDOUT_FILENO)) std::fputs("\x1b[2J\x1b[H", stdout);
  std::printf("\n\nReady to kill %s\n", currDir.c_str());
  if (PROMPT) {
    std::printf("Are you sure (y,N) ? ");
    std::fflush(stdout);
    int ch = std::getchar();
    std::printf("\n\n");
    // No input at all declines too: nothing is deleted unasked.
    if (ch == 'N' || ch == 'n' || ch == '\n' || ch == '\r' || ch == EOF) return kDeclined;
  }

  for (;;) {
    while (DirExist(currDir)) {
      currDir += finfo.name;
      currDir += '\\';
      if (!KillFiles(currDir)) return kUndeletable;
    }
    if (!KillFiles(currDir)) return kUndeletable;
    std::string delDir = currDir.substr(0, currDir.size() - 1);
    if (VERBOSE) std::printf("Kill Dir %s\n", delDir.c_str());
    int dummy = machine.RemoveDir(delDir);
    if (dummy != dos::kErrNone) return kLoopEnded;
    currDir = homeDir;
  }
}
