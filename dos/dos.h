// DOS services over POSIX: drive letters mapped to host directories, a current
// drive and a current directory per drive, 8.3 names that compare without case,
// directory search with DOS wildcards and attribute masks, file attributes, and
// files opened in DOS text or binary mode.
//
// Every path the module, PURG_SIV or the host's program runner handles is a DOS
// path ("C:\UPLOAD\TEST.ZIP", "\BBS", "SUB\FILE.TXT") and goes through one
// `dos::Machine`. A path never leaves its drive's root, and no symbolic link is
// ever followed: a link is seen as a plain file entry that can be deleted but
// not opened.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dos {

// DOS attribute bits.
enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// DOS error codes, as the DOS functions return them in AX.
enum : int {
  kErrNone = 0,
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrAccessDenied = 5,
  kErrCurrentDirectory = 16,
  kErrNotSameDevice = 17,
  kErrNoMoreFiles = 18,
  kErrWriteFault = 29,
};

// The data block of find first / find next: one directory entry.
struct FindData {
  uint8_t attrib = 0;
  uint16_t time = 0;  // packed DOS time of the modification time
  uint16_t date = 0;  // packed DOS date of the modification time
  uint32_t size = 0;
  char name[13] = {};  // the 8.3 name (or alias), upper case, NUL-terminated
};

// Packed DOS date and time.
uint16_t PackDate(int year, int month, int day);
uint16_t PackTime(int hour, int minute, int second);

// True when the 8.3 name matches the DOS pattern ("*.*", "*.", "????????.???",
// "FILE_ID.DIZ"), without regard to case.
bool MatchPattern(const std::string& name, const std::string& pattern);

// True when the text, upper-cased, is a valid 8.3 DOS name.
bool IsValidShortName(const std::string& name);

// An entry a pattern matched, as a host program is given it.
struct NameMatch {
  std::string hostPath;
  bool directory = false;  // a real directory, never a link to one
  bool operator==(const NameMatch&) const = default;
};

class Machine {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Maps drive `letter` ("C") to an existing host directory. The first drive
  // mapped becomes the current drive; its current directory is its root. A
  // directory whose name holds ";" could not travel in the map text and is
  // refused.
  bool MapDrive(char letter, const std::string& hostDir);
  // The drive map as one text, "C=/srv/bbs/c;D=/srv/bbs/d", for passing to the
  // programs the host runs (environment variable UPSIEVE_DRIVES).
  std::string MapText() const;
  // Builds the map from such a text; false when it names no usable drive.
  // The first drive is current, at its root (see EnterHostDir).
  bool LoadMapText(const std::string& text);
  // Makes the drive that holds the host directory current, with that directory
  // as its current directory: a program started in a host working directory
  // begins where the host's DOS view was. False when the directory is not on a
  // mapped drive or does not exist.
  bool EnterHostDir(const std::string& hostDir);
  // The host directory of a mapped drive (0 = A), empty when not mapped.
  std::string DriveRoot(int drive) const;

  // Function 19h: the current drive, 0 for A.
  int CurrentDrive() const;
  // Function 0Eh: makes a mapped drive current; false when it is not mapped.
  bool SetCurrentDrive(int drive);
  // Function 47h: the current directory of a drive (0 = default, 1 = A), without
  // drive and leading backslash ("BBS\UPLOAD", "" for the root). False when the
  // drive is not mapped.
  bool GetCurrentDir(int drive, std::string& out) const;

  // Functions 3Bh, 39h, 3Ah, 41h: 0 on success, else a DOS error code.
  // ChangeDir changes the current directory of the drive the path names and
  // never the current drive. RemoveDir fails for the current directory of any
  // drive and for a directory that is not empty.
  int ChangeDir(const std::string& path);
  int MakeDir(const std::string& path);
  int RemoveDir(const std::string& path);
  int Delete(const std::string& path);
  // Rename or move within one drive; another drive letter fails.
  int Rename(const std::string& from, const std::string& to);
  // Function 43h.
  int GetAttributes(const std::string& path, uint8_t& attrib) const;
  int SetAttributes(const std::string& path, uint8_t attrib);
  // Function 36h: the bytes that may still be written on the drive where
  // `path` lies (its directory must exist), and no more than the process's
  // file size limit; -1 when that is not known.
  int64_t FreeSpace(const std::string& path) const;
  // Function 68h: flushes the data of the plain file `path` to the disk.
  // 0 on success, else a DOS error code (kErrWriteFault when the disk
  // refused it, as a failed write).
  int FlushFile(const std::string& path) const;
  // Starts writing the data of the plain file `path` to the disk and returns
  // at once, so that a FlushFile of it later waits less; a hint, which a
  // file system may ignore. 0 when it was started.
  int StartFlushFile(const std::string& path) const;
  // Flushes the directory that holds the entry `path` names (which may be
  // gone), so that an entry made, renamed or deleted there survives a power
  // loss. 0 on success, else a DOS error code.
  int FlushDirectoryOf(const std::string& path) const;

  // The full DOS path ("C:\BBS\UPLOAD\TEST.ZIP") of a path given relative to the
  // current drive and directory; empty when its drive is not mapped.
  std::string FullPath(const std::string& path) const;
  // The host path of a DOS path, each part resolved to its entry (aliases and
  // case included). Parts that do not exist yet are taken as given. Empty when
  // the drive is not mapped.
  std::string HostPath(const std::string& path) const;
  // The host path of the current directory of the current drive.
  std::string CurrentHostDir() const;
  // The entries a DOS pattern matches, for handing on to a host program: what
  // a search with the directory bit finds (in DOS order, hidden and system
  // entries left out), without "." and "..", and without the dates and sizes
  // a search reads. False when the pattern's directory cannot be opened.
  bool MatchNames(const std::string& pattern, std::vector<NameMatch>& out) const;
  // The DOS path of a host path that lies under a mapped drive, empty otherwise.
  std::string DosPathOf(const std::string& hostPath) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
  friend class Search;
  friend class File;
  friend const State& StateOf(const Machine& machine);
};

// The machine the code of this process works on; set once at start.
Machine& Current();
void SetCurrent(Machine* machine);

// Find first / find next. The search takes its snapshot of the directory when
// it starts, so that entries deleted during the walk do not disturb it.
class Search {
 public:
  Search();
  ~Search();
  // Function 4Eh: the pattern is a DOS path whose last part may hold wildcards.
  // Normal, read-only and archive files are always found; hidden, system and
  // directory entries only when their bit is in `attrib`, and then "." and
  // ".." come first in every directory but the root. Entries come in the order
  // of their names.
  bool First(const std::string& pattern, uint8_t attrib, FindData& out);
  // Function 4Fh.
  bool Next(FindData& out);
  // The host's name of the entry the last First or Next gave ("." and ".."
  // for themselves), so that its host path needs no second walk.
  const std::string& HostName() const;
  // Set before First: an entry that `keep` turns down is left out before its
  // stored attributes are read, so a search that wants few entries reads the
  // attributes of those few. `keep` sees the name, date, time and size; its
  // attrib is still 0.
  void KeepOnly(std::function<bool(const FindData&)> keep);

 private:
  std::function<bool(const FindData&)> keep_;
  std::vector<FindData> entries_;
  std::vector<std::string> hostNames_;
  size_t next_ = 0;
};

// One state of an open file: the file itself (device and inode), its size
// and its modification time. Two stamps of one open file are equal only if
// nothing was written to it between them, provided the first is settled:
// its modification time lay before the moment it was taken (a file system
// that keeps whole seconds gives a later write of the same second the same
// time; a settled stamp of one is two seconds old).
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;  // since 1970
  bool settled = false;
  bool SameState(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs;
  }
};

// A file opened through the DOS layer. Text mode writes CR LF for LF and reads
// CR LF as LF; binary mode changes nothing. Links, devices, FIFOs and sockets
// are never opened.
class File {
 public:
  enum Mode {
    kRead,       // must exist
    kWrite,      // created or emptied
    kAppend,     // created when missing, writes go to the end
    kReadWrite,  // must exist
  };
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  bool Open(const std::string& path, Mode mode, bool text);
  bool IsOpen() const { return fd_ >= 0; }
  // False when the system reports an error at the close (data that did not
  // reach the disk).
  bool Close();

  // fgets: reads up to `limit - 1` characters or up to and including a line
  // feed; false at the end of the file with nothing read.
  bool ReadLine(std::string& line, size_t limit);
  // Reads up to `size` bytes; the count read, 0 at the end, -1 on error.
  long Read(void* buffer, size_t size);
  // Writes all bytes (text mode converts line feeds); false on error, when
  // some of them may be written.
  bool Write(const void* data, size_t size);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  bool Seek(int64_t offset);
  // The size in bytes on the disk.
  int64_t Size() const;
  // The file's stamp now; nullopt when it is not open or fstat fails.
  std::optional<FileStamp> Stamp() const;
  // Exclusive advisory lock of the whole file, waiting: an open file
  // description byte-range lock of every byte, which NFS and SMB mounts
  // honour across machines (and which a flock over NFS becomes). Released on
  // close or when the process dies.
  bool Lock();
  // Exclusive lock without waiting; false when another process holds it.
  bool TryLock();
  // Whether another open of the file holds a lock on any of it now (a look,
  // no lock taken); false when that cannot be told.
  bool LockedByOther() const;
  // Exclusive byte-range lock of `length` bytes from `start`, without
  // waiting: an open file description lock, which NFS and SMB mounts honour
  // across machines. Held until this file is closed or the process dies;
  // false when another open of the file holds an overlapping range.
  bool TryLockRange(int64_t start, int64_t length);
  // Releases a range this open holds.
  bool UnlockRange(int64_t start, int64_t length);
  // Whether another open of the file holds a lock on any of the range now.
  bool RangeLockedByOther(int64_t start, int64_t length) const;
  // Flushes the file's data to the disk.
  bool Sync();
  // Cuts the file to `size` bytes; the next write goes to its end.
  bool Truncate(int64_t size);
  // The last write or flush stopped because the disk is full or the file
  // reached the size a process may write.
  bool DiskFull() const { return diskFull_; }

 private:
  bool Fill();
  bool NextChar(char& c);
  void DropReadAhead();

  int fd_ = -1;
  bool text_ = false;
  bool failed_ = false;  // a read has failed
  bool diskFull_ = false;
  std::string pending_;   // bytes read ahead from the file, as they are on disk
  size_t pendingAt_ = 0;  // the first of them not yet delivered
};

}  // namespace dos

// What a DOS path names on the host, looked at without following a link
// (dos/entry_kind.cc).
namespace dos {

enum class EntryKind {
  kMissing,    // nothing there, or the drive is not mapped
  kFile,       // a regular file
  kDirectory,  // a directory
  kOther,      // a symbolic link, a device, a FIFO or a socket
};

EntryKind KindOf(const Machine& machine, const std::string& path);
// The size of the regular file a DOS path names, 0 for anything else.
int64_t SizeOfFile(const Machine& machine, const std::string& path);

}  // namespace dos

namespace dos {

// Flushes of several files and directories together (dos/flush.cc). Each is
// opened when it is added and its flush starts at once on a thread of its
// own, so that steps that wrote several files wait for the disk about as
// long as for one of them, not for the sum. The flushes of one group keep no
// order among themselves: only what may reach the disk in any order goes
// into one group, and what must come after all of it waits for Wait().
// kAtWait: the flush is left to the caller's own thread in Wait(), for the
// last flushes of a group that is waited for at once, so that no thread is
// started for them.
enum class FlushStart { kNow, kAtWait };
class FlushGroup {
 public:
  explicit FlushGroup(const Machine& machine);
  ~FlushGroup();  // waits for the flushes still running
  FlushGroup(const FlushGroup&) = delete;
  FlushGroup& operator=(const FlushGroup&) = delete;
  // The data of the plain file `path`, as Machine::FlushFile.
  void AddFile(const std::string& path, FlushStart start = FlushStart::kNow);
  // The directory that holds the entry `path` names, as
  // Machine::FlushDirectoryOf.
  void AddDirectoryOf(const std::string& path, FlushStart start = FlushStart::kNow);
  bool Empty() const { return flushes_.empty(); }
  // Waits for every flush added since the last Wait; the paths (as they were
  // added) whose flush failed or that could not be opened, in the order they
  // were added. Empty when every one reached the disk.
  std::vector<std::string> Wait();

 private:
  struct Flush;
  void Add(const std::string& path, bool directory, FlushStart start);
  const Machine& machine_;
  std::vector<std::unique_ptr<Flush>> flushes_;
};

// Tests only: the call that flushes a descriptor, fdatasync for a file's data
// (`dataOnly`) and fsync for a directory; 0 on success, else -1 with errno
// set. Returns the call it replaces; nullptr puts the real one back.
using DescriptorFlush = int (*)(int fd, bool dataOnly);
DescriptorFlush SetDescriptorFlushForTests(DescriptorFlush flush);

// Renames `from` to `to` within one drive, replacing a file `to` that exists
// in one step: at every moment `to` is either the old file or the new one.
// Machine::Rename fails when the target exists, as DOS does; this one is for
// files that are rewritten through a copy. Both must be plain files (never a
// directory or a link to follow). 0 on success, else a DOS error code;
// kErrWriteFault when the directory could not be flushed after the rename.
// With DirectoryFlush::kByCaller the directory is not flushed: the caller
// flushes it later (FlushDirectoryOf), say once it has released a lock that
// others wait for.
enum class DirectoryFlush { kNow, kByCaller };
int ReplaceFile(Machine& machine, const std::string& from, const std::string& to,
                DirectoryFlush flush = DirectoryFlush::kNow);

// Renames every entry of directory `dir` but subdirectories and dot files
// whose host name is not its 8.3 name to that name, all names taken from one listing, so that the
// names stay put while entries are removed one by one. The number of entries
// that kept their host name, -1 when the directory cannot be opened.
int PinShortNames(const Machine& machine, const std::string& dir);

}  // namespace dos

// Sweeping a directory tree clear (dos/tree_sweep.cc). The walk keeps one open
// directory and an explicit stack of the levels above it, reads each
// directory once and climbs back through "..", checked against the directory
// it came from, so its cost grows with the number of entries and levels
// alone, however deep the tree. It never follows a link, and gives itself
// write and search permission on every directory it enters, so what an
// archive unpacked read-only can still be removed.
namespace dos {

enum class Sweep {
  kEverything,        // every entry below the directory
  kForeign,           // links, devices, FIFOs and sockets anywhere below it
  kAllButPlainFiles,  // every entry of the directory but its regular files,
                      // directories with their whole contents
};

struct SweepReport {
  int removed = 0;  // entries removed, those inside removed directories included
  int depth = 0;    // the deepest level reached below the directory
  // DOS paths of the entries removed for not being plain files (kForeign and
  // kAllButPlainFiles), and of those that could not be removed.
  std::vector<std::string> strays;
  std::vector<std::string> stuck;
};

// Sweeps the DOS directory `dir` (with or without its trailing backslash),
// which itself stays. False when something could not be removed or the
// directory cannot be opened.
bool SweepTree(Machine& machine, const std::string& dir, Sweep what, SweepReport& report);

}  // namespace dos
