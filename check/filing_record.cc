// The filing record; see filing_record.h. One "key value" line per field, a
// closing "end" line so that a torn record is known as such. The first write
// of a run replaces the file; each later one appends the whole record again.
#include "check/filing_record.h"

#include <cstdio>
#include <random>

#include "check/fault_point.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/run_state.h"
#include "dos/dos.h"

namespace {

std::string TempPath() { return JoinPath(runState.hostDir.value_or(""), "SIV_PRO$." + NodeText()); }

// Description lines keep their own line ends: backslash, CR and LF escaped.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char next = text[++i];
    out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
  }
  return out;
}

std::string Serialize(const FilingRecord& r) {
  std::string text =
      "received " + r.receivedName + "\nfiled " + r.filedName + "\nsize " + std::to_string(r.size) +
      "\ncaller " + r.caller + "\nmovedir " + r.moveDir + "\narea " + std::to_string(r.ulArea) +
      "\nunchecked " + (r.unchecked ? "1" : "0") + "\nfree " + (r.targetWasFree ? "1" : "0") +
      "\nsteps " + std::to_string(r.steps) + "\nlistsize " + std::to_string(r.listSize) +
      "\nlogsize " + std::to_string(r.logSize) + "\nprivate " + (r.isPrivate ? "1" : "0") +
      "\nsource " + std::to_string(r.descSource) + "\n";
  if (r.descriptionFound) text += "found 1\n";
  if (!r.id.empty()) text += "id " + r.id + "\n";
  if (!r.callerAlias.empty()) text += "alias " + r.callerAlias + "\n";
  if (r.fingerprint) text += "fingerprint " + r.fingerprint->Hex() + "\n";
  if (!r.asideFrom.empty()) text += "aside " + r.asideFrom + "\n";
  if (!r.asideDelete.empty()) text += "asidedelete " + r.asideDelete + "\n";
  if (r.filedSize >= 0) text += "filedsize " + std::to_string(r.filedSize) + "\n";
  for (const std::string& line : r.description) text += "line " + Escaped(line) + "\n";
  return text + "end\n";
}

bool ParseFingerprint(const std::string& hex, FilingRecord& r) {
  ContentFingerprint fingerprint;
  if (hex.size() != 2 * fingerprint.bytes.size()) return false;
  for (size_t i = 0; i < fingerprint.bytes.size(); ++i) {
    fingerprint.bytes[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  }
  r.fingerprint = fingerprint;
  return true;
}

bool Parse(const std::string& key, const std::string& value, FilingRecord& r) {
  try {
    if (key == "id")
      r.id = value;
    else if (key == "received")
      r.receivedName = value;
    else if (key == "filed")
      r.filedName = value;
    else if (key == "size")
      r.size = static_cast<uint32_t>(std::stoul(value));
    else if (key == "caller")
      r.caller = value;
    else if (key == "alias")
      r.callerAlias = value;
    else if (key == "movedir")
      r.moveDir = value;
    else if (key == "area")
      r.ulArea = std::stoi(value);
    else if (key == "unchecked")
      r.unchecked = value == "1";
    else if (key == "free")
      r.targetWasFree = value == "1";
    else if (key == "steps")
      r.steps = static_cast<uint32_t>(std::stoul(value));
    else if (key == "listsize")
      r.listSize = std::stoll(value);
    else if (key == "logsize")
      r.logSize = std::stoll(value);
    else if (key == "private")
      r.isPrivate = value == "1";
    else if (key == "source")
      r.descSource = std::stoi(value);
    else if (key == "found")
      r.descriptionFound = value == "1";
    else if (key == "fingerprint")
      return ParseFingerprint(value, r);
    else if (key == "aside")
      r.asideFrom = value;
    else if (key == "asidedelete")
      r.asideDelete = value;
    else if (key == "filedsize")
      r.filedSize = std::stoll(value);
    else if (key == "line")
      r.description.push_back(Unescaped(value));
    else
      return false;
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace

std::string NewFilingId() {
  std::random_device random;
  char text[17];
  std::snprintf(text, sizeof text, "%08x%08x", random(), random());
  return text;
}

std::string FilingKey(const FilingRecord& record) {
  // A record of an older run has no id; its names and size stand for it.
  std::string id =
      !record.id.empty() ? record.id : record.receivedName + " " + std::to_string(record.size);
  return "node " + NodeText() + " filing " + id + " as " + record.filedName;
}

std::string FilingRecordPath() {
  return JoinPath(runState.hostDir.value_or(""), "SIV_PROG." + NodeText());
}

namespace {

// The rename of a first write left unflushed reaches the disk.
bool FlushPendingRename(FilingRecord& record) {
  if (!record.flushPending) return true;
  record.flushPending = false;
  return dos::Current().FlushDirectoryOf(FilingRecordPath()) == dos::kErrNone;
}

// A later write of the run that wrote the record whole: the record again,
// appended behind the copies before it and flushed (a first copy left
// unflushed with it, and its rename). A failed append may leave a torn copy
// at the end, so the next write makes the file anew.
// With `flushes` the flush of the copy (and of a first write's rename left
// unflushed) goes into that group instead.
bool AppendFilingRecord(FilingRecord& record, dos::FlushGroup* flushes = nullptr) {
  const std::string path = FilingRecordPath();
  dos::File file;
  bool written = file.Open(path, dos::File::kAppend, false) && file.Write(Serialize(record));
  if (written && flushes != nullptr) {
    flushes->AddFile(path);
    if (record.flushPending) flushes->AddDirectoryOf(path);
    record.flushPending = false;
  } else {
    written = written && file.Sync() && FlushPendingRename(record);
  }
  record.appendable = written;
  return written;
}

}  // namespace

bool WriteFilingRecord(FilingRecord& record, bool flushNow) {
  if (record.appendable) return AppendFilingRecord(record);
  {
    dos::File file;
    if (!file.Open(TempPath(), dos::File::kWrite, false)) return false;
    if (!file.Write(Serialize(record)) || (flushNow && !file.Sync())) {
      file.Close();
      DeleteFile(TempPath());
      return false;
    }
  }
  // The rename flushes the directory, so the record is on the disk when it
  // returns; or both flushes are left to the next write.
  record.appendable = dos::ReplaceFile(dos::Current(), TempPath(), FilingRecordPath(),
                                       flushNow ? dos::DirectoryFlush::kNow
                                                : dos::DirectoryFlush::kByCaller) == dos::kErrNone;
  record.flushPending = record.appendable && !flushNow;
  return record.appendable;
}

void FlushFilingRecord(FilingRecord& record) {
  if (!record.flushPending) return;
  record.stored =
      dos::Current().FlushFile(FilingRecordPath()) == dos::kErrNone && FlushPendingRename(record);
  if (!record.stored) DebugLogF("filing record %s cannot be written", FilingRecordPath().c_str());
}

namespace {

// Steps the next run cannot tell from the disk: the repack or the copy
// across drives ended (a file of the filed name may be another node's), the
// description taken (it may have been typed) and the caller's counters when
// only the module's memory holds them. Every other step leaves its mark in
// its own file, where the recovery looks for it, so its bit is only written
// with the next of these. A count the host stored under the filing's key is
// such a mark: the recovery counts again under that key, which adds nothing.
// The put-aside's mark comes before anything of it moves.
bool KeptInRecord(const FilingRecord& record, FilingStep step) {
  if (step == kStepCounted) return !record.countedByKey;
  return step == kStepPacked || step == kStepDescribed || step == kStepPutAside;
}

}  // namespace

void MarkStepDone(FilingRecord& record, FilingStep step) {
  FaultPoint(kStepNotMarked | step);
  record.steps |= step;
  if (KeptInRecord(record, step)) {
    record.stored = WriteFilingRecord(record);
    if (!record.stored) {
      DebugLogF("filing record %s cannot be written", FilingRecordPath().c_str());
    }
  }
  FaultPoint(step);
}

void MarkStepDone(FilingRecord& record, FilingStep step, dos::FlushGroup& flushes) {
  FaultPoint(kStepNotMarked | step);
  record.steps |= step;
  if (KeptInRecord(record, step)) {
    record.stored =
        record.appendable ? AppendFilingRecord(record, &flushes) : WriteFilingRecord(record);
    if (!record.stored) {
      DebugLogF("filing record %s cannot be written", FilingRecordPath().c_str());
    }
  }
  FaultPoint(step);
}

void NoteRecordFlushes(FilingRecord& record, const std::vector<std::string>& failed) {
  for (const std::string& path : failed) {
    if (path != FilingRecordPath()) continue;
    if (record.stored) {
      DebugLogF("filing record %s cannot be written", FilingRecordPath().c_str());
    }
    record.stored = false;
  }
}

bool ReadFilingRecord(FilingRecord& record) {
  record = FilingRecord{};
  dos::File file;
  if (!file.Open(FilingRecordPath(), dos::File::kRead, false)) return false;
  // The last whole copy holds; one cut short behind it is not taken.
  bool whole = false;
  FilingRecord copy;
  std::string line;
  while (file.ReadLine(line, 1024)) {
    if (line.empty() || line.back() != '\n') break;
    line.pop_back();
    if (line == "end") {
      if (copy.receivedName.empty() || copy.filedName.empty()) break;
      record = copy;
      record.stored = true;
      whole = true;
      copy = FilingRecord{};
      continue;
    }
    size_t blank = line.find(' ');
    bool parsed = blank == std::string::npos
                      ? Parse(line, "", copy)
                      : Parse(line.substr(0, blank), line.substr(blank + 1), copy);
    if (!parsed) break;
  }
  return whole;
}

void RemoveFilingRecord() { DeleteFile(FilingRecordPath()); }
