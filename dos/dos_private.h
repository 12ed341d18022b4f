// Pieces shared by the files of the DOS layer and by nothing else: the state of
// a machine, host directory handles, directory listings with their 8.3 names,
// and DOS paths taken apart and located on the host.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "dos/dos.h"

namespace dos {

// ---- names (dos_names.cc)

std::string ToUpper(const std::string& text);
bool EqualNoCase(const std::string& a, const std::string& b);
bool HasWildcards(const std::string& part);
// True when a new entry may be created under this name: not empty, not "." or
// "..", no wildcard, no control character and none of the characters that DOS
// refuses in any name.
bool IsCreatableName(const std::string& name);
// The 8.3 names of a directory's host entries, in the order of `hostNames`,
// which must be sorted. Entries whose upper-cased name is a valid 8.3 name keep
// it (on a case clash the one already in upper case, else the first); all
// others get an alias.
std::vector<std::string> AssignShortNames(const std::vector<std::string>& hostNames);
// True when the name has the form of an alias AssignShortNames may give:
// "BASE~N" with an extension or without, or "~" alone. Any other name is seen
// only under a host name that equals it but for case.
bool CouldBeAlias(const std::string& name);

// ---- dates (dos_date.cc)

// The packed DOS date and time of a host time stamp in local time, held to the
// range DOS can show (1980 to 2107).
void PackTimestamp(time_t when, uint16_t& date, uint16_t& time);

// ---- host directories (host_dir.cc)

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// ---- entries taken away (deferred_release.cc)

// A reference to the entry `name` in `dir` that `st` describes, taken before
// its delete or removal, when dropping its last reference will free blocks;
// an empty Fd otherwise (or when the name no longer names that entry).
Fd HoldForRelease(int dir, const std::string& name, const struct stat& st);
// Drops a reference held for a delete that succeeded, on a thread of its own
// (by the caller when none can run or many are waiting).
void ReleaseLater(Fd held);
// Waits until every reference handed over is dropped; true when any was
// still waiting, so that the free space grew meanwhile.
bool WaitForReleases();

// One entry of a host directory as DOS sees it.
struct Entry {
  std::string hostName;
  std::string dosName;
  unsigned char type = 0;  // the listing's d_type (DT_REG ...), 0 when not known
};

// An open directory's records as read, kept as they are: a directory read
// once serves both a test for a name and its entries, and a test alone takes
// no copy of each name.
struct HostListing {
  std::string records;  // getdents64 records, "." and ".." among them
  bool read = false;    // false when the directory could not be read to its end
};
HostListing ReadHostNames(int dirFd);
// The entries of a listing but "." and "..", each with its 8.3 name, in the
// order of those names.
std::vector<Entry> EntriesOf(const HostListing& listing);
// The entries of an open directory without "." and "..", each with its 8.3
// name, in the order of those names.
std::vector<Entry> ListDirectory(int dirFd);
// The entry a DOS name part names: its 8.3 name (or alias) without regard to
// case, else, for a part without wildcards, its host name without regard to
// case. Null when there is none.
const Entry* FindEntry(const std::vector<Entry>& entries, const std::string& part);
// True when a host entry of the listing has the name without regard to case,
// or when the directory could not be read.
bool HasNameNoCase(const HostListing& listing, const std::string& name);
// The same, looked up in an open directory, with the entry's lstat when `st`
// is given (false when that fails).
bool LookupEntry(int dirFd, const std::string& part, Entry& out, struct stat* st = nullptr);
// Opens a real subdirectory of an open directory; a link is never followed.
Fd OpenSubdir(int dirFd, const std::string& hostName);
Fd OpenHostDir(const std::string& hostPath);
// lstat of an entry of an open directory.
bool StatEntry(int dirFd, const std::string& hostName, struct stat& st);
// A path naming an entry of an open directory through /proc, for the calls
// that have no form taking a directory descriptor (extended attributes).
std::string ProcPath(int dirFd, const std::string& hostName);

// ---- machine state (drive_map.cc)

// An absolute host path with "." and ".." applied and no trailing "/"; a
// relative one is taken from the working directory.
std::string NormalHostPath(const std::string& path);

struct Drive {
  bool mapped = false;
  std::string root;      // host directory, absolute, without a trailing "/"
  std::string realRoot;  // the same with links resolved, as getcwd() gives it
  // The current directory as host names below the root: it stays the same
  // directory even when the aliases around it change.
  std::vector<std::string> cwd;
};

struct Machine::State {
  std::array<Drive, 26> drives;
  int current = -1;
};

// "/root/a/b": host names below a drive's root.
std::string JoinHost(const std::string& root, const std::vector<std::string>& parts);

// The state of a machine, for the layer's functions that take a machine.
const Machine::State& StateOf(const Machine& machine);

// ---- DOS paths (dos_path.cc)

// A DOS path taken apart: its drive and its parts below the root, "." and ".."
// already applied (".." stops at the root). Parts keep the case given. The
// first `hostParts` parts come from a current directory and are host names.
struct DosPath {
  int drive = -1;  // 0 = A
  std::vector<std::string> parts;
  size_t hostParts = 0;

  bool IsHostPart(size_t i) const { return i < hostParts; }
  // The path without its last part.
  DosPath Parent() const;
  // A path of host names alone, as a current directory is kept.
  static DosPath OfHostNames(int drive, const std::vector<std::string>& names);
};

// An empty text names the current directory. False when the drive is not
// mapped.
bool ParsePath(const Machine::State& state, const std::string& text, DosPath& out);
// "C:\BBS\UPLOAD": the 8.3 names of the parts, upper case.
std::string FormatPath(const Drive& drive, const DosPath& path);

// The entry that part `i` of a path names in an open directory, with its
// lstat when `st` is given.
bool StepEntry(int dirFd, const DosPath& path, size_t i, Entry& out, struct stat* st = nullptr);

// The host directory of a DOS directory below the drive's root; every part
// must be a real directory. The host names of the parts are stored when asked
// for.
Fd OpenDosDir(const Drive& drive, const DosPath& dir,
              std::vector<std::string>* hostNames = nullptr);
// The same for a DOS path text ("C:\FILES\NEW", "SUB\", "" for the current
// directory); an invalid Fd when its drive is not mapped.
Fd OpenDosDir(const Machine::State& state, const std::string& dir);

// The entry a DOS path names, located on the host.
struct Target {
  int drive = -1;
  bool isRoot = false;   // the path names the drive's root itself
  Fd dir;                // the directory that holds the entry
  std::string hostName;  // the entry's host name, else the last part as given
  bool exists = false;
  struct stat st {};  // lstat of the entry when it exists
};

// 0, or kErrPathNotFound when the drive is not mapped or the directory that
// should hold the entry does not exist.
int Locate(const Machine::State& state, const std::string& path, Target& out);

// ---- current directories (current_dirs.cc)

// True when the directory is the current directory of a mapped drive.
bool IsCurrentDir(const Machine::State& state, const struct stat& dir);
// True when it is the current directory of a mapped drive or one above it.
bool HoldsCurrentDir(const Machine::State& state, const struct stat& dir);

// ---- attributes (attributes.cc, stored_attributes.cc)

// The DOS attributes held in the value of user.DOSATTRIB; false when it holds
// none that can be read.
bool ParseStoredAttributes(const std::string& value, uint8_t& attrib);
std::string FormatStoredAttributes(uint8_t attrib);

uint8_t AttributesOf(int dirFd, const std::string& hostName, const struct stat& st);
// The hidden, system and directory bits of an entry of an open directory,
// with the listing's d_type standing in for its lstat where that tells
// enough. False when the entry is gone.
bool HiddenSystemDirectoryOf(int dirFd, const std::string& hostName, unsigned char type,
                             uint8_t& attrib);
// The read-only bit of AttributesOf alone, which needs no extended attribute.
bool IsReadOnly(const struct stat& st);

}  // namespace dos
