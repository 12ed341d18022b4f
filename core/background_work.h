// Work of the module that runs on a thread of its own while the main thread
// waits in the host for an outside program: the filing of one upload goes on
// while the next upload's unpacker runs.
//
// The module's code runs on one thread at a time. While work is pending the
// main thread holds the turn and hands it over only for the length of an
// outside program (HostMenuFunction 7), so the worker never runs beside the
// module's own code and shares its state without locks. The worker calls no
// host service: what it prints goes on a tape that the main thread plays
// once the work is done, in its place before anything the main thread shows
// after it. Any other host call of the main thread finishes the work first.
#pragma once

#include <cstdint>
#include <functional>

// Starts `work` on the worker; `then` runs on the main thread after it, when
// the work is finished. A pending work is finished first: one at a time.
// Quiet work shows nothing as it goes (what it prints waits for its end):
// the main thread's host calls do not wait for it, only the next work, an
// explicit finish and the run's end do.
// The result names the work for AwaitBackgroundWork.
enum class Shown { kInPlace, kQuiet };
uint64_t StartBackgroundWork(std::function<void()> work, std::function<void()> then,
                             Shown shown = Shown::kInPlace);
bool BackgroundWorkPending();
// Main thread: waits for the worker (giving it the turn if it has not run
// yet), plays its tape and runs `then`. Nothing when no work is pending.
void FinishBackgroundWork();
// Main thread: `call` runs right after the pending work's `then`, or now
// when no work that shows itself is pending (what the next upload shows goes
// after it).
void AfterBackgroundWork(std::function<void()> call);
// Main thread: finishes the work `id` when it is still the pending one;
// nothing on the worker, whose own work came after it.
void AwaitBackgroundWork(uint64_t id);
// The module's exit: the worker's part ends, its tape and `then` are dropped
// (what they leave undone is the next run's recovery).
void AbandonBackgroundWork();
// True on the worker.
bool OnBackgroundWorker();

// The host's side. The turn around a wait in the host (an outside program;
// a pause while quiet work is pending), and the tape.
void GiveTurnForProgram();
void TakeTurnAfterProgram();
bool QuietWorkPending();
// Main thread: finishes pending work unless it is quiet.
void FinishShownWork();
// On the worker: `call` goes on the tape (true); on the main thread nothing
// (false), after pending work that shows itself was finished.
bool TapedOrFinished(std::function<void()> call);
