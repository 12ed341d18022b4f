// PURG_SIV's usage and version; see usage.h.
#include "purge/usage.h"

#ifndef UPSIEVE_VERSION
// Taken only when the build sets no version of its own; either way it must be a string literal,
// since kPurgeVersion joins it to its neighbours at compile time.
#define UPSIEVE_VERSION "2.10"
#endif

const char kPurgeUsage[] =
    "Usage: purg_siv [DIRECTORY] [/V] [/N] [/P]\n"
    "Deletes a directory tree: every file, every subdirectory and DIRECTORY itself.\n"
    "\n"
    "  DIRECTORY  a DOS path (C:\\UPTEST.1, \\BBS\\TMP, SUB); without it the current\n"
    "             directory is emptied\n"
    "  /V         list every file and directory as it goes\n"
    "  /N         ask no confirmation\n"
    "  /P         started by the upload checker\n"
    "  /?, -h, --help  show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Drives come from UPSIEVE_DRIVES (C=/srv/bbs/c;D=/srv/bbs/d); without it drive C\n"
    "is the host's root directory. Hidden and system files, subdirectories whose name\n"
    "has an extension and read-only subdirectories are left alone, and so is\n"
    "everything above them.\n"
    "\n"
    "Exit status: 255 when the deletion has ended, 1 when the confirmation is\n"
    "declined, 2 when a file cannot be deleted, 3 when the drive map or the\n"
    "arguments cannot be used, 0 after this text.\n";

const char kPurgeVersion[] = "purg_siv (UPSIEVE) " UPSIEVE_VERSION "\n";

// Help returns at once, while a version request or an unknown option is only noted, so a later
// "--help" still wins. For "-x --version" the result is kVersion although `unknown` already holds
// "-x", so read `unknown` only with kUnknown.
UsageRequest FindUsageRequest(int argc, char** argv, std::string& unknown) {
  UsageRequest found = UsageRequest::kNone;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "/?" || arg == "-?" || arg == "-h" || arg == "--help") return UsageRequest::kHelp;
    if (arg == "--version") {
      found = UsageRequest::kVersion;
    } else if (arg.size() > 1 && arg[0] == '-' && found == UsageRequest::kNone) {
      // A lone "-" passes as a DOS argument, as does "/V". The kNone test keeps the first unknown
      // option from being replaced by a later one.
      unknown = arg;
      found = UsageRequest::kUnknown;
    }
  }
  return found;
}
