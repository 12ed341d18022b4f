// The early copy of the index; see early_index_copy.h.
#include "filebase/early_index_copy.h"

#include "filebase/file_index.h"
#include "filebase/index_insert.h"

bool EarlyIndexCopy::Open(const std::string& name, int16_t area, bool withCopy) {
  name_ = name;
  area_ = area;
  if (withCopy && !copy_.Open(FileIndexCopyPath(), dos::File::kWrite, false)) return false;
  if (index_.Open(FileIndexPath(), dos::File::kRead, false)) stamp_ = index_.Stamp();
  return true;
}

void EarlyIndexCopy::Make() {
  // A stamp taken in the moment of the index's last write cannot tell a
  // write right after it: such a copy is not made, as it could not be used.
  if (!copy_.IsOpen() || !stamp_ || !stamp_->settled) {
    copy_.Close();
    return;
  }
  CopyTrace trace;
  trace.onRun = [this] { ++runs_; };
  bool written = CopyIndexInserting(index_, copy_, FileIndexRecord::Make(name_, area_), trace);
  brokenTail_ = trace.brokenTail;
  made_ = written && copy_.Sync();
  made_ = copy_.Close() && made_;
}

bool EarlyIndexCopy::Fits(const dos::File& index) const {
  if (!made_) return false;
  std::optional<dos::FileStamp> now = index.Stamp();
  return now && now->SameState(*stamp_);
}

bool EarlyIndexCopy::IndexUnchanged() const {
  dos::File index;
  if (!stamp_ || !index.Open(FileIndexPath(), dos::File::kRead, false)) return false;
  std::optional<dos::FileStamp> now = index.Stamp();
  return now && now->SameState(*stamp_);
}
