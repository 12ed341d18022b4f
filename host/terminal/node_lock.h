// The node a call runs on, held for the whole call: one byte per node of a
// lock file in the host's system directory, locked with an open file
// description lock, so simultaneous calls never share a node's receive
// directory, busy marker or SIV_DESC file, and the kernel lets go of a node
// when its process dies however it ends.
#pragma once

#include <string>

class NodeLock {
 public:
  NodeLock() = default;
  NodeLock(const NodeLock&) = delete;
  NodeLock& operator=(const NodeLock&) = delete;
  ~NodeLock();

  // Takes the lowest free node of first..last: the node, 0 when every one is
  // taken, -1 with a reason in `error` when the lock file cannot be used.
  int TakeFree(const std::string& lockPath, int first, int last, std::string& error);
  // Takes one given node: false when another call holds it.
  bool Take(const std::string& lockPath, int node, std::string& error);

 private:
  bool Open(const std::string& lockPath, std::string& error);
  bool TryLock(int node);
  int fd_ = -1;
};
