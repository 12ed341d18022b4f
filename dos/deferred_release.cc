// The last reference to an entry that a delete or a directory removal took
// away, dropped on a thread of its own. Dropping it frees the entry's blocks,
// and a file system mounted with `discard` (ext4 without a journal) waits
// there for the disk to discard each freed extent: about 0.3 ms for one
// block on this project's test machine, on the thread that drops it. The
// name is gone when the delete returns, as before; only the blocks come back
// a moment later. FreeSpace and a write that finds the disk full wait for
// them first, so neither sees less room than there is.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "dos/dos_private.h"

namespace dos {

namespace {

// More than this many waiting (a tree removed entry by entry) and the caller
// drops the next one itself: the process never holds many descriptors for it.
constexpr size_t kMostWaiting = 32;

class Releaser {
 public:
  // A fork waits until the thread is idle, between two entries and holding
  // nothing: a child of a thread caught halfway (in its start, in the
  // allocator) could not take those locks again.
  Releaser() { pthread_atfork(BeforeFork, AfterFork, AfterFork); }
  ~Releaser() {
    // A forked child neither has the thread nor may take its lock.
    if (owner_.load() != getpid()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void Add(Fd entry) {
    if (!Mine()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!Started() || waiting_.size() >= kMostWaiting) return;
    waiting_.push_back(entry.Release());
    lock.unlock();
    wake_.notify_one();
  }

  bool Wait() {
    if (owner_.load() != getpid()) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    bool any = busy_ || !waiting_.empty();
    idle_.wait(lock, [this] { return !busy_ && waiting_.empty(); });
    return any;
  }

 private:
  // False in a child forked after the thread began: it has no such thread,
  // and the lock may have been held at the fork.
  bool Mine() const {
    pid_t owner = owner_.load();
    return owner == 0 || owner == getpid();
  }

  // Under the lock: the thread runs, started now if need be.
  bool Started() {
    if (owner_.load() != 0) return owner_.load() == getpid();
    // Signals stay with the threads that look for them.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
      thread_ = std::thread([this] { Run(); });
      owner_ = getpid();
    } catch (const std::system_error&) {
      // No thread to be had: every entry is dropped by its caller.
      owner_ = -1;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return owner_.load() == getpid();
  }

  static void BeforeFork();
  static void AfterFork();

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    running_ = true;
    idle_.notify_all();
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      int fd = waiting_.front();
      waiting_.pop_front();
      busy_ = true;
      lock.unlock();
      close(fd);
      lock.lock();
      busy_ = false;
      if (waiting_.empty()) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<int> waiting_;
  bool busy_ = false;
  bool stopping_ = false;
  bool running_ = false;  // the thread has reached its loop
  // The process whose thread it is; 0 before it starts, -1 when none could.
  std::atomic<pid_t> owner_{0};
  std::thread thread_;
};

Releaser& TheReleaser() {
  static Releaser releaser;
  return releaser;
}

void Releaser::BeforeFork() {
  Releaser& releaser = TheReleaser();
  std::unique_lock<std::mutex> lock(releaser.mutex_);
  if (releaser.owner_.load() == getpid()) {
    releaser.idle_.wait(lock, [&releaser] {
      return releaser.running_ && !releaser.busy_ && releaser.waiting_.empty();
    });
  }
  // Held through the fork; each side lets go of its own copy.
  lock.release();
}

void Releaser::AfterFork() { TheReleaser().mutex_.unlock(); }

}  // namespace

Fd HoldForRelease(int dir, const std::string& name, const struct stat& st) {
  // Only an entry with blocks of its own costs anything to drop.
  if (st.st_blocks == 0 || (!S_ISDIR(st.st_mode) && st.st_nlink != 1)) return Fd();
  Fd held(openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat now {};
  if (held.ok() &&
      (fstat(held.get(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev))
    return Fd();
  return held;
}

void ReleaseLater(Fd held) {
  if (held.ok()) TheReleaser().Add(std::move(held));
}

bool WaitForReleases() { return TheReleaser().Wait(); }

}  // namespace dos
