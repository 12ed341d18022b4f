// The filing behind the next upload; see filing_behind.h.
#include "check/filing_behind.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "check/cannot_file_notice.h"
#include "check/current_check.h"
#include "check/descriptions.h"
#include "check/duplicate_notice.h"
#include "check/filed_names.h"
#include "check/filing_failure.h"
#include "check/filing_steps.h"
#include "check/received_copy.h"
#include "check/repack.h"
#include "core/background_work.h"
#include "core/catalogue.h"
#include "core/leave_run.h"
#include "core/module_state.h"
#include "core/run_state.h"
#include "filebase/index_copy_ahead.h"
#include "host/host.h"

namespace {

// kBroken: the worker's part failed as the run's code may fail anywhere
// (no memory, say); the main thread then ends the run as it would have.
enum class Outcome { kFiled, kNameTaken, kRejected, kPutAside, kKept, kBroken };

struct Behind {
  FilingRecord record;
  std::unique_ptr<IndexCopyAhead> indexCopy;
  // The upload's own check state: in the module's place while its filing
  // runs, as the next upload's check meanwhile has its own.
  CheckState check;
  Outcome outcome = Outcome::kFiled;
  std::string failure;  // what broke the worker's part
  FilingFlushes flushes;
};

// From the hand-over until the main thread's part begins, or the work is
// dropped at the module's exit.
std::weak_ptr<Behind> gBehind;

class OwnCheckState {
 public:
  explicit OwnCheckState(CheckState& own) : own_(own) { std::swap(moduleState.check, own_); }
  ~OwnCheckState() { std::swap(moduleState.check, own_); }
  OwnCheckState(const OwnCheckState&) = delete;
  OwnCheckState& operator=(const OwnCheckState&) = delete;

 private:
  CheckState& own_;
};

bool Rejected() { return rejectReason != RejectNone; }

// On the worker: the steps that need no host.
void FileOnWorker(Behind& behind) {
  OwnCheckState own(behind.check);
  try {
    Repack named = NameRepackedUpload(behind.record);
    if (Rejected() || named == Repack::kNameTaken) {
      RemoveFilingRecord();
      DiscardWorkFile();
      behind.outcome = Rejected() ? Outcome::kRejected : Outcome::kNameTaken;
      return;
    }
    NoteFiled(behind.record.filedName);
    MarkStepDone(behind.record, kStepInMoveDir);
    if (!FileOnDisk(behind.record, behind.flushes, behind.indexCopy.get())) {
      behind.outcome = Outcome::kPutAside;
    }
  } catch (const KeptForNextRun&) {
    behind.outcome = Outcome::kKept;
  } catch (const std::exception& e) {
    behind.outcome = Outcome::kBroken;
    behind.failure = e.what();
  }
}

// The failure of the worker's part is the run's, on the main thread.
void EndIfBroken(const Behind& behind) {
  if (behind.outcome == Outcome::kBroken) throw std::runtime_error(behind.failure);
}

// Last, on the worker again while the main thread goes on: the received
// copy's delete and the record's removal, which show nothing.
void EndOnWorker(Behind& behind) {
  try {
    EndFiling(behind.record);
  } catch (const KeptForNextRun&) {
    behind.outcome = Outcome::kKept;
  } catch (const std::exception& e) {
    behind.outcome = Outcome::kBroken;
    behind.failure = e.what();
  }
}

void KeptOrEnded(Behind& behind) {
  EndIfBroken(behind);
  if (behind.outcome != Outcome::kKept) return;
  OwnCheckState own(behind.check);
  ShowCannotFile();
  LeaveRun(/*deleteMarker=*/false);
}

// On the main thread, once the worker is done.
void FinishOnMain(const std::shared_ptr<Behind>& behind) {
  gBehind.reset();
  behind->indexCopy.reset();
  EndIfBroken(*behind);
  OwnCheckState own(behind->check);
  switch (behind->outcome) {
    case Outcome::kFiled:
      FinishWithHost(behind->record, behind->flushes);
      StartBackgroundWork([behind] { EndOnWorker(*behind); }, [behind] { KeptOrEnded(*behind); },
                          Shown::kQuiet);
      HostPrintf("\n\n   %s\n", MSG_WAIT);
      HostPause(runState.terminateAfterCheck ? 1000 : 100);
      return;
    case Outcome::kNameTaken:
      RefuseDuplicate(behind->record.filedName);
      break;
    case Outcome::kKept:
      ShowCannotFile();
      LeaveRun(/*deleteMarker=*/false);
    case Outcome::kPutAside:
      PutAsideUnlisted(behind->record);
      break;
    case Outcome::kRejected:
    case Outcome::kBroken:
      break;
  }
  DisposeOfReceivedCopy(behind->record.receivedName);
}

}  // namespace

void FileBehind(FilingRecord record, std::unique_ptr<IndexCopyAhead> indexCopy) {
  auto behind = std::make_shared<Behind>();
  behind->record = std::move(record);
  behind->indexCopy = std::move(indexCopy);
  behind->check = moduleState.check;
  gBehind = behind;
  StartBackgroundWork([behind] { FileOnWorker(*behind); }, [behind] { FinishOnMain(behind); });
}

bool FilingBehind(const std::string& name) {
  std::shared_ptr<Behind> behind = gBehind.lock();
  return behind != nullptr && behind->record.receivedName == name;
}

void FinishFilingBehindOf(const std::string& name, const std::string& filedName) {
  std::shared_ptr<Behind> behind = gBehind.lock();
  if (behind == nullptr) return;
  const std::string& filed = behind->record.filedName;
  if (name == filed || filedName == filed) FinishBackgroundWork();
}
