// Flushes of a file's data and of a directory's entries to the disk, for the
// steps whose result must survive a power loss and not only a kill.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

namespace {

int RealDescriptorFlush(int fd, bool dataOnly) { return dataOnly ? fdatasync(fd) : fsync(fd); }

std::atomic<DescriptorFlush> gDescriptorFlush{RealDescriptorFlush};

// A file's data with what reading them back needs (fdatasync: its size and
// blocks, not its times); a directory's entries (fsync).
int SyncFd(int fd, bool dataOnly) {
  while (gDescriptorFlush.load()(fd, dataOnly) != 0) {
    if (errno != EINTR) return kErrWriteFault;
  }
  return kErrNone;
}

// The plain file at `path`, opened for reading without following a link.
int OpenPlainFile(const Machine::State& state, const std::string& path, Fd& file) {
  Target target;
  if (Locate(state, path, target) != kErrNone) return kErrPathNotFound;
  if (!target.exists) return kErrFileNotFound;
  if (target.isRoot || !S_ISREG(target.st.st_mode)) return kErrAccessDenied;
  file = Fd(openat(target.dir.get(), target.hostName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  return file.ok() ? kErrNone : kErrAccessDenied;
}

// The directory that holds the entry `path` names, opened for its flush.
// The entry itself is not looked up: its directory is all a flush needs.
int OpenDirectoryOf(const Machine::State& state, const std::string& path, Fd& dir) {
  DosPath parsed;
  if (path.empty() || !ParsePath(state, path, parsed)) return kErrPathNotFound;
  const Drive& drive = state.drives[parsed.drive];
  dir = parsed.parts.empty() ? OpenHostDir(drive.root) : OpenDosDir(drive, parsed.Parent());
  return dir.ok() ? kErrNone : kErrPathNotFound;
}

}  // namespace

DescriptorFlush SetDescriptorFlushForTests(DescriptorFlush flush) {
  return gDescriptorFlush.exchange(flush ? flush : RealDescriptorFlush);
}

int Machine::FlushFile(const std::string& path) const {
  Fd file;
  int result = OpenPlainFile(*state_, path, file);
  return result != kErrNone ? result : SyncFd(file.get(), true);
}

int Machine::StartFlushFile(const std::string& path) const {
  Fd file;
  int result = OpenPlainFile(*state_, path, file);
  if (result != kErrNone) return result;
  return sync_file_range(file.get(), 0, 0, SYNC_FILE_RANGE_WRITE) == 0 ? kErrNone : kErrWriteFault;
}

int Machine::FlushDirectoryOf(const std::string& path) const {
  Fd dir;
  int result = OpenDirectoryOf(*state_, path, dir);
  return result != kErrNone ? result : SyncFd(dir.get(), false);
}

// One flush of a group: its descriptor, opened where it was added, and the
// thread that flushes it.
struct FlushGroup::Flush {
  std::string path;
  Fd fd;
  bool directory = false;
  bool atWait = false;  // flushed by the caller in Wait()
  int result = kErrNone;
  std::thread thread;
};

FlushGroup::FlushGroup(const Machine& machine) : machine_(machine) {}

FlushGroup::~FlushGroup() { Wait(); }

void FlushGroup::AddFile(const std::string& path, FlushStart start) { Add(path, false, start); }

void FlushGroup::AddDirectoryOf(const std::string& path, FlushStart start) {
  Add(path, true, start);
}

void FlushGroup::Add(const std::string& path, bool directory, FlushStart start) {
  auto flush = std::make_unique<Flush>();
  flush->path = path;
  flush->directory = directory;
  const Machine::State& state = StateOf(machine_);
  flush->result =
      directory ? OpenDirectoryOf(state, path, flush->fd) : OpenPlainFile(state, path, flush->fd);
  flush->atWait = flush->result == kErrNone && start == FlushStart::kAtWait;
  if (flush->result == kErrNone && !flush->atWait) {
    Flush* running = flush.get();
    try {
      running->thread = std::thread(
          [running, directory] { running->result = SyncFd(running->fd.get(), !directory); });
    } catch (const std::system_error&) {
      // No thread to be had: flushed here, one after the other.
      running->result = SyncFd(running->fd.get(), !directory);
    }
  }
  flushes_.push_back(std::move(flush));
}

std::vector<std::string> FlushGroup::Wait() {
  std::vector<std::string> failed;
  for (const std::unique_ptr<Flush>& flush : flushes_) {
    if (flush->atWait) flush->result = SyncFd(flush->fd.get(), !flush->directory);
  }
  for (const std::unique_ptr<Flush>& flush : flushes_) {
    if (flush->thread.joinable()) flush->thread.join();
    if (flush->result != kErrNone) failed.push_back(flush->path);
  }
  flushes_.clear();
  return failed;
}

}  // namespace dos
