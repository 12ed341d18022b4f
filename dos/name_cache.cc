// The upper-cased names of directories read before, kept while a directory
// has not changed, so that a name that is not there is not looked for in a
// whole listing again. A directory counts as unchanged while its inode and
// its change time are the same. Any change of an entry sets the change time
// from the clock, so a change made after the names were read shows once the
// stored change time is older than the clock was at that read; names read
// sooner after a change are not kept. Only file systems whose change times
// come from this machine's clock are trusted this way.
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>

#include <map>
#include <mutex>
#include <utility>

#include "dos/dos_private.h"

namespace dos {

namespace {

// What is kept stays small beside the host's own memory.
constexpr size_t kMostDirectories = 64;
constexpr size_t kMostNames = 20000;       // of one directory
constexpr size_t kMostNamesInAll = 50000;  // of all kept at once

// Local file systems that set change times from this machine's clock.
bool TrustsChangeTimes(long type) {
  switch (type) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
      return true;
    default:
      return false;
  }
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

struct Known {
  timespec changed;
  std::set<std::string> names;
};

struct Cache {
  std::mutex mutex;
  std::map<std::pair<dev_t, ino_t>, Known> directories;
  size_t names = 0;               // kept in all
  std::map<dev_t, bool> trusted;  // by file system
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

}  // namespace

bool StampDirectory(int dirFd, DirectoryStamp& out) {
  // The clock first: a change after it gets a later change time.
  timespec now{};
  struct stat st {};
  if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0 || fstat(dirFd, &st) != 0) return false;
  out.device = st.st_dev;
  out.inode = st.st_ino;
  out.changed = st.st_ctim;
  out.settled = Before(st.st_ctim, now);
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto known = cache.trusted.find(st.st_dev);
  if (known == cache.trusted.end()) {
    struct statfs fs {};
    bool trusted = fstatfs(dirFd, &fs) == 0 && TrustsChangeTimes(static_cast<long>(fs.f_type));
    known = cache.trusted.emplace(st.st_dev, trusted).first;
  }
  return known->second;
}

const std::set<std::string>* KnownNames(const DirectoryStamp& stamp) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto found = cache.directories.find({stamp.device, stamp.inode});
  if (found == cache.directories.end()) return nullptr;
  const timespec& changed = found->second.changed;
  if (changed.tv_sec == stamp.changed.tv_sec && changed.tv_nsec == stamp.changed.tv_nsec)
    return &found->second.names;
  cache.names -= found->second.names.size();
  cache.directories.erase(found);
  return nullptr;
}

void RememberNames(const DirectoryStamp& stamp, std::set<std::string> names) {
  if (!stamp.settled || names.size() > kMostNames) return;
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto old = cache.directories.find({stamp.device, stamp.inode});
  if (old != cache.directories.end()) {
    cache.names -= old->second.names.size();
    cache.directories.erase(old);
  }
  if (cache.directories.size() >= kMostDirectories ||
      cache.names + names.size() > kMostNamesInAll) {
    cache.directories.clear();
    cache.names = 0;
  }
  cache.names += names.size();
  cache.directories[{stamp.device, stamp.inode}] = Known{stamp.changed, std::move(names)};
}

}  // namespace dos
