// The module's background work and its turns; see background_work.h.
#include "core/background_work.h"

#include <pthread.h>
#include <signal.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Pending {
  std::function<void()> work;
  std::function<void()> then;
  std::vector<std::function<void()>> tape;
  std::vector<std::function<void()>> after;
  std::thread worker;
  bool quiet = false;
  uint64_t id = 0;
};

// Held by the main thread whenever work is pending, except during a program.
std::mutex gTurn;
std::unique_ptr<Pending> gPending;
thread_local bool tOnWorker = false;
// The worker's own work, which EndWorker may have taken from gPending.
thread_local Pending* tWork = nullptr;

void RunWorker(Pending* pending) {
  // Signals stay with the main thread, which the host's program runner and
  // its watch of the caller rely on.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  std::lock_guard<std::mutex> turn(gTurn);
  tOnWorker = true;
  tWork = pending;
  try {
    pending->work();
  } catch (...) {
    // The work reports its own outcome; nothing may leave the thread.
  }
  tOnWorker = false;
}

// Waits for the worker: the turn is given up and not taken again, as no
// work is pending once it has ended.
std::unique_ptr<Pending> EndWorker() {
  std::unique_ptr<Pending> pending = std::move(gPending);
  gTurn.unlock();
  pending->worker.join();
  return pending;
}

// A run that ends without finishing its work (the host unloads the module)
// still waits for the worker, whose thread may not outlive it.
struct WorkerGuard {
  ~WorkerGuard() { AbandonBackgroundWork(); }
} gGuard;

}  // namespace

uint64_t StartBackgroundWork(std::function<void()> work, std::function<void()> then, Shown shown) {
  static uint64_t lastId = 0;
  FinishBackgroundWork();
  auto pending = std::make_unique<Pending>();
  pending->quiet = shown == Shown::kQuiet;
  pending->id = ++lastId;
  pending->work = std::move(work);
  pending->then = std::move(then);
  gTurn.lock();
  pending->worker = std::thread(RunWorker, pending.get());
  gPending = std::move(pending);
  return lastId;
}

bool BackgroundWorkPending() { return gPending != nullptr; }

bool OnBackgroundWorker() { return tOnWorker; }

void FinishBackgroundWork() {
  if (!gPending || tOnWorker) return;
  // No longer pending before the tape plays: its host calls come straight
  // through.
  std::unique_ptr<Pending> pending = EndWorker();
  for (const std::function<void()>& call : pending->tape) call();
  pending->then();
  for (const std::function<void()>& call : pending->after) call();
}

void AfterBackgroundWork(std::function<void()> call) {
  // Quiet work shows nothing that the call would have to follow.
  if (gPending && !tOnWorker && !gPending->quiet) {
    gPending->after.push_back(std::move(call));
  } else {
    call();
  }
}

void AwaitBackgroundWork(uint64_t id) {
  if (gPending && !tOnWorker && gPending->id == id) FinishBackgroundWork();
}

void AbandonBackgroundWork() {
  if (!gPending || tOnWorker) return;
  EndWorker();
}

void GiveTurnForProgram() {
  if (gPending && !tOnWorker) gTurn.unlock();
}

void TakeTurnAfterProgram() {
  if (gPending && !tOnWorker) gTurn.lock();
}

bool QuietWorkPending() { return gPending && gPending->quiet && !tOnWorker; }

void FinishShownWork() {
  if (!QuietWorkPending()) FinishBackgroundWork();
}

bool TapedOrFinished(std::function<void()> call) {
  if (tOnWorker) {
    tWork->tape.push_back(std::move(call));
    return true;
  }
  FinishShownWork();
  return false;
}
