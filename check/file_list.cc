// File list entries. Several nodes append to the same list, so an entry is
// built whole and appended in one write under an exclusive lock; every line
// of it ends in a line end, so that the next entry starts on a line of its own.
#include "check/file_list.h"

#include <cstdio>
#include <cstring>

#include "core/check_config.h"
#include "core/debug_log.h"
#include "dos/dos.h"
#include "host/host.h"

namespace {

constexpr int kOpenRetries = 5;

std::string WithLineEnd(std::string line) {
  if (line.empty() || line.back() != '\n') line += '\n';
  return line;
}

// A continuation line from the archive or a pre-entered record: a leading
// blank becomes REPLACEBLANK.
std::string ReplaceLeadingBlank(std::string line) {
  if (!line.empty() && line[0] == ' ') line[0] = checkConfig.replaceBlank;
  return line;
}

std::string UploaderLine(const Uploader& uploader) {
  switch (checkConfig.addUploader) {
    case 1:
      return " +[Uploader : " + uploader.name + "]\n";
    case 2:
      return " +[Uploader : " + uploader.alias + "]\n";
    default:
      return {};
  }
}

}  // namespace

Uploader CallerAsUploader() {
  const UserRecord& user = HostUser();
  return {std::string(user.name, strnlen(user.name, sizeof user.name)),
          std::string(user.alias, strnlen(user.alias, sizeof user.alias))};
}

std::string BuildListEntry(const std::string& filedName, const Description& description,
                           const Uploader& uploader) {
  char column[32];
  std::snprintf(column, sizeof column, "%-13s", filedName.c_str());
  std::string entry = column + checkConfig.dlc;
  const std::vector<std::string>& lines = description.lines;
  std::string first = lines.empty() ? "" : lines[0];
  if (description.source == DescSource::Typed && description.isPrivate) {
    if (!first.empty()) first[0] = ' ';  // the private marker; no blank after the counter
  } else {
    entry += ' ';
  }
  entry += WithLineEnd(first);
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string line =
        description.source == DescSource::Typed ? lines[i] : ReplaceLeadingBlank(lines[i]);
    entry += " +" + WithLineEnd(line);
  }
  return entry + UploaderLine(uploader);
}

namespace {

// The entry at the end of the open, locked list, flushed to the disk (a list
// this append made, with its entry in MOVEDIR) unless `appended` takes the
// flush; a failed write is cut back, so that the list stays whole.
bool WriteEntry(dos::File& list, const std::string& path, const std::string& entry,
                AppendedText* appended) {
  const int64_t before = list.Size();
  if (before < 0) return false;
  bool written = list.Write(entry);
  if (written && appended != nullptr) {
    *appended = {path, before, list.Size()};
    return true;
  }
  if (written && list.Sync() &&
      (before > 0 || dos::Current().FlushDirectoryOf(path) == dos::kErrNone)) {
    return true;
  }
  if (!list.Truncate(before) || !list.Sync()) {
    DebugLogF("cannot cut the list back to %lld bytes", static_cast<long long>(before));
  }
  return false;
}

bool Append(const std::string& filedName, const Description& description, const Uploader& uploader,
            bool* diskFull, AppendedText* appended) {
  std::string path = checkConfig.moveDir + (description.isPrivate ? "FILES.PVT" : "FILES.BBS");
  std::string entry = BuildListEntry(filedName, description, uploader);
  bool full = false;
  for (int attempt = 0; attempt <= kOpenRetries; ++attempt) {
    if (attempt > 0) HostPause(1000);
    dos::File list;
    if (!list.Open(path, dos::File::kAppend, true)) continue;
    if (!list.Lock()) continue;
    // An entry flushed to the disk is there, whatever the close reports.
    if (WriteEntry(list, path, entry, appended)) return true;
    full = list.DiskFull();
    break;
  }
  std::string shown = entry;
  for (char& c : shown) {
    if (c == '\n') c = '|';
  }
  DebugLogF("cannot write to %s%s : %s", path.c_str(), full ? " (disk full)" : "", shown.c_str());
  if (diskFull != nullptr) *diskFull = full;
  return false;
}

}  // namespace

bool AppendListEntry(const std::string& filedName, const Description& description,
                     const Uploader& uploader, bool* diskFull) {
  return Append(filedName, description, uploader, diskFull, nullptr);
}

bool AppendListEntryFlushingLater(const std::string& filedName, const Description& description,
                                  const Uploader& uploader, AppendedText& appended) {
  return Append(filedName, description, uploader, nullptr, &appended);
}
