// Node locks; see node_lock.h.
#include "host/terminal/node_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

NodeLock::~NodeLock() {
  if (fd_ >= 0) close(fd_);
}

bool NodeLock::Open(const std::string& lockPath, std::string& error) {
  // A second call keeps the file already open and does not look at lockPath again.
  if (fd_ >= 0) return true;
  // Close-on-exec: a program run for the module must not hold the node.
  fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) error = "cannot open the node lock " + lockPath + ": " + std::strerror(errno);
  return fd_ >= 0;
}

bool NodeLock::TryLock(int node) {
  struct flock lock;
  // An open file description lock demands l_pid 0, which clearing the struct gives.
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // Node 3 locks byte 3 alone; a lock may lie past the end of the file, so the file can stay
  // empty.
  lock.l_start = node;
  lock.l_len = 1;
  return fcntl(fd_, F_OFD_SETLK, &lock) == 0;
}

int NodeLock::TakeFree(const std::string& lockPath, int first, int last, std::string& error) {
  if (!Open(lockPath, error)) return -1;
  for (int node = first; node <= last; ++node) {
    if (TryLock(node)) return node;
  }
  // Node numbers must start at 1, since 0 means that the whole range is taken.
  return 0;
}

bool NodeLock::Take(const std::string& lockPath, int node, std::string& error) {
  return Open(lockPath, error) && TryLock(node);
}
