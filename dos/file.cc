// Files opened through the DOS layer, in text or binary mode. Only regular
// files are ever opened: never a link, a device, a FIFO or a socket.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos/dos.h"
#include "dos/dos_private.h"

namespace dos {

namespace {

constexpr size_t kChunk = 4096;

bool IsFullError(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }

bool WriteAll(int fd, const char* data, size_t size, bool& full) {
  while (size > 0) {
    ssize_t done = write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      // The blocks of an entry deleted a moment ago may be on their way back.
      if ((errno == ENOSPC || errno == EDQUOT) && WaitForReleases()) continue;
      full = IsFullError(errno);
      return false;
    }
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  if (this == &other) return *this;
  Close();
  fd_ = other.fd_;
  text_ = other.text_;
  failed_ = other.failed_;
  diskFull_ = other.diskFull_;
  pending_ = std::move(other.pending_);
  pendingAt_ = other.pendingAt_;
  other.fd_ = -1;
  other.pending_.clear();
  other.pendingAt_ = 0;
  return *this;
}

bool File::Open(const std::string& path, Mode mode, bool text) {
  Close();
  Target target;
  if (Locate(*Current().state_, path, target) != kErrNone || target.isRoot) return false;
  if (target.exists) {
    if (!S_ISREG(target.st.st_mode)) return false;
    if (mode != kRead && IsReadOnly(target.st)) return false;
  } else if (mode == kRead || mode == kReadWrite || !IsCreatableName(target.hostName)) {
    return false;
  }
  int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  switch (mode) {
    case kRead:
      flags |= O_RDONLY;
      break;
    case kWrite:
      flags |= O_WRONLY;
      break;
    case kAppend:
      flags |= O_WRONLY | O_APPEND;
      break;
    case kReadWrite:
      flags |= O_RDWR;
      break;
  }
  if (!target.exists) flags |= O_CREAT | O_EXCL;
  int fd = openat(target.dir.get(), target.hostName.c_str(), flags, 0666);
  if (fd < 0) return false;
  struct stat st {};
  // Checked once more on the open file: the entry may have changed meanwhile.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok && mode == kWrite && target.exists) ok = ftruncate(fd, 0) == 0;
  // The status flags without O_NONBLOCK: of those that F_SETFL sets, only
  // O_APPEND is ever asked for.
  if (ok) ok = fcntl(fd, F_SETFL, flags & O_APPEND) == 0;
  if (!ok) {
    close(fd);
    return false;
  }
  fd_ = fd;
  text_ = text;
  failed_ = false;
  diskFull_ = false;
  return true;
}

bool File::Close() {
  bool closed = true;
  if (fd_ >= 0 && close(fd_) != 0 && errno != EINTR) {
    closed = false;
    diskFull_ = diskFull_ || IsFullError(errno);
  }
  fd_ = -1;
  pending_.clear();
  pendingAt_ = 0;
  return closed;
}

bool File::Fill() {
  if (fd_ < 0) return false;
  pending_.erase(0, pendingAt_);
  pendingAt_ = 0;
  char chunk[kChunk];
  for (;;) {
    ssize_t got = read(fd_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed_ = true;
    if (got <= 0) return false;
    pending_.append(chunk, static_cast<size_t>(got));
    return true;
  }
}

bool File::NextChar(char& c) {
  if (pendingAt_ >= pending_.size() && !Fill()) return false;
  c = pending_[pendingAt_++];
  if (text_ && c == '\r') {
    if (pendingAt_ >= pending_.size()) Fill();
    if (pendingAt_ < pending_.size() && pending_[pendingAt_] == '\n') {
      c = '\n';
      ++pendingAt_;
    }
  }
  return true;
}

void File::DropReadAhead() {
  size_t unread = pending_.size() - pendingAt_;
  if (fd_ >= 0 && unread > 0) lseek(fd_, -static_cast<off_t>(unread), SEEK_CUR);
  pending_.clear();
  pendingAt_ = 0;
}

bool File::ReadLine(std::string& line, size_t limit) {
  line.clear();
  if (fd_ < 0 || limit < 2) return false;
  char c = 0;
  while (line.size() + 1 < limit && NextChar(c)) {
    line += c;
    if (c == '\n') break;
  }
  return !line.empty();
}

long File::Read(void* buffer, size_t size) {
  if (fd_ < 0) return -1;
  char* out = static_cast<char*>(buffer);
  size_t done = 0;
  failed_ = false;
  if (text_) {
    char c = 0;
    while (done < size && NextChar(c)) out[done++] = c;
  } else {
    size_t buffered = std::min(size, pending_.size() - pendingAt_);
    if (buffered > 0) std::memcpy(out, pending_.data() + pendingAt_, buffered);
    pendingAt_ += buffered;
    done = buffered;
    while (done < size) {
      ssize_t got = read(fd_, out + done, size - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failed_ = true;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
  }
  if (done == 0 && failed_) return -1;
  return static_cast<long>(done);
}

bool File::Write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  DropReadAhead();
  const char* bytes = static_cast<const char*>(data);
  diskFull_ = false;
  if (!text_) return WriteAll(fd_, bytes, size, diskFull_);
  std::string converted;
  converted.reserve(size + size / 16);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] == '\n') converted += '\r';
    converted += bytes[i];
  }
  return WriteAll(fd_, converted.data(), converted.size(), diskFull_);
}

bool File::Seek(int64_t offset) {
  if (fd_ < 0 || offset < 0) return false;
  pending_.clear();
  pendingAt_ = 0;
  return lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

int64_t File::Size() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

namespace {
int64_t Nanoseconds(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}
}  // namespace

std::optional<FileStamp> File::Stamp() const {
  // Read before the fstat: a write after it takes at least this time, as
  // the kernel stamps writes with this clock.
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modifiedNs = Nanoseconds(st.st_mtim);
  const int64_t margin = st.st_mtim.tv_nsec == 0 ? 2'000'000'000 : 0;
  stamp.settled = stamp.modifiedNs + margin < Nanoseconds(now);
  return stamp;
}

namespace {
// An open file description lock of the whole file: what NFS makes of a
// flock, and what NFSv4 and SMB clients carry to the server.
bool LockWholeFile(int fd, int command) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (fcntl(fd, command, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}
}  // namespace

bool File::Lock() { return fd_ >= 0 && LockWholeFile(fd_, F_OFD_SETLKW); }

bool File::TryLock() { return fd_ >= 0 && LockWholeFile(fd_, F_OFD_SETLK); }

namespace {
// A byte-range lock command on an open file description; `type` F_WRLCK or
// F_UNLCK, `length` 0 for every byte from `start` on.
bool RangeLock(int fd, int command, short type, int64_t start, int64_t length) {
  if (fd < 0 || start < 0 || length < 0) return false;
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  while (fcntl(fd, command, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether another open file description holds a lock on the range.
bool RangeHeldByOther(int fd, int64_t start, int64_t length) {
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  while (fcntl(fd, F_OFD_GETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return lock.l_type != F_UNLCK;
}
}  // namespace

bool File::LockedByOther() const { return RangeHeldByOther(fd_, 0, 0); }

bool File::TryLockRange(int64_t start, int64_t length) {
  return RangeLock(fd_, F_OFD_SETLK, F_WRLCK, start, length);
}

bool File::UnlockRange(int64_t start, int64_t length) {
  return RangeLock(fd_, F_OFD_SETLK, F_UNLCK, start, length);
}

bool File::RangeLockedByOther(int64_t start, int64_t length) const {
  return RangeHeldByOther(fd_, start, length);
}

bool File::Sync() {
  if (fd_ < 0) return false;
  // The data and what reading them back needs (the size, the blocks); a
  // file's times are not waited for.
  if (fdatasync(fd_) == 0) return true;
  diskFull_ = IsFullError(errno);
  return false;
}

bool File::Truncate(int64_t size) {
  if (fd_ < 0 || size < 0) return false;
  pending_.clear();
  pendingAt_ = 0;
  if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return false;
  return lseek(fd_, 0, SEEK_END) >= 0;
}

}  // namespace dos
