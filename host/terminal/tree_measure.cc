// The walk of MeasureTree: an explicit stack of open directories, each read
// once, so the cost is linear in entries and depth.
#include "host/terminal/tree_measure.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

int OpenDirectoryAt(int dir, const char* name) {
  return openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Counts the entries of the open directory `fd` and names its
// subdirectories, reading it with the descriptor itself.
void ReadLevel(int fd, TreeSize& size, std::vector<std::string>& subdirs) {
  alignas(struct dirent64) char block[32768];
  for (;;) {
    ssize_t got = getdents64(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(block + at);
      at += entry->d_reclen;
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      ++size.entries;
      // The listing's type tells a directory and an entry that has no bytes
      // to count; only plain files, and entries of unknown type, need lstat.
      unsigned char type = entry->d_type;
      struct stat st;
      if (type == DT_REG || type == DT_UNKNOWN) {
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode)) size.bytes += static_cast<uint64_t>(st.st_size);
        if (S_ISDIR(st.st_mode)) type = DT_DIR;
      }
      if (type == DT_DIR) subdirs.push_back(entry->d_name);
    }
  }
  subdirs.shrink_to_fit();
}

struct Level {
  int fd;
  std::vector<std::string> subdirs;
  size_t next = 0;
};

}  // namespace

bool MeasureTree(const std::string& top, int maxDepth, TreeSize& size) {
  size = TreeSize{};
  int topFd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (topFd < 0) return false;
  std::vector<Level> stack;
  stack.push_back({topFd, {}});
  ReadLevel(topFd, size, stack.back().subdirs);
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.subdirs.size()) {
      close(level.fd);
      stack.pop_back();
      continue;
    }
    const std::string& name = level.subdirs[level.next++];
    int depth = static_cast<int>(stack.size());
    if (depth > size.depth) size.depth = depth;
    if (depth > maxDepth) continue;
    int fd = OpenDirectoryAt(level.fd, name.c_str());
    if (fd < 0) continue;
    Level below{fd, {}};
    ReadLevel(fd, size, below.subdirs);
    stack.push_back(std::move(below));
  }
  return true;
}
