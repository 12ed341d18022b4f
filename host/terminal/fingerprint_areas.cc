// Fingerprinting the file areas; see fingerprint_areas.h.
#include "host/terminal/fingerprint_areas.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <vector>

#include "content/fingerprint_file.h"
#include "dos/dos.h"
#include "host/terminal/host_paths.h"
#include "host/terminal/program_runner.h"
#include "host/terminal/sysop_commands.h"
#include "host/terminal/unpack_settings.h"

namespace {

namespace fs = std::filesystem;

// Lists the archives an unpacker takes, unpacks each into a scratch directory to fingerprint it,
// and then rewrites the index. The slow unpacking runs before the index lock is taken; reading the
// old index, merging and writing all come after it. An area is known by its record's position in
// FILECFG.PRO, counted from 1, and the pair of name and area identifies an archive throughout.
struct Archive {
  std::string dosPath;
  std::string name;
  int16_t area = 0;
  // Never null in the list, as ListArchives leaves out names without an unpacker; Fingerprint
  // relies on that.
  const UnpackerEntry* unpacker = nullptr;
};

std::string JoinDos(std::string dir, const std::string& name) {
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir + name;
}

// The archives of every area of FILECFG.PRO that an unpacker takes.
bool ListArchives(const Settings& settings, const UnpackSettings& unpack,
                  std::vector<Archive>& archives, std::string& error) {
  std::string path = SystemFile(settings, "FILECFG.PRO");
  dos::File file;
  if (!file.Open(path, dos::File::kRead, false)) {
    error = "cannot read " + path;
    return false;
  }
  char record[kFileAreaRecordSize];
  int16_t area = 0;
  // A short read ends the loop, so a cut-off last record is not used.
  while (file.Read(record, sizeof record) == static_cast<long>(sizeof record)) {
    // Counted before the skip below, so an unused record still takes its number: with record 2
    // empty, the third is still area 3.
    ++area;
    // The directory may lack a closing NUL; strnlen stops at the end of the record.
    std::string dir(record + kFileAreaDirOffset,
                    strnlen(record + kFileAreaDirOffset, kFileAreaRecordSize - kFileAreaDirOffset));
    if (record[0] == '\0' || dir.empty()) continue;
    dos::Search search;
    dos::FindData found;
    for (bool more = search.First(JoinDos(dir, "*.*"), 0, found); more; more = search.Next(found)) {
      const UnpackerEntry* unpacker = UnpackerFor(unpack, found.name);
      if (unpacker) archives.push_back({JoinDos(dir, found.name), found.name, area, unpacker});
    }
  }
  return true;
}

// A fresh scratch directory beside the index, as a host path.
std::string ScratchDir(const Settings& settings, dos::Machine& machine) {
  std::string dir = machine.HostPath(SystemFile(settings, "SHA_WORK"));
  std::error_code ignored;
  // Clears what a broken-off run left behind, which would otherwise be fingerprinted along with
  // the next archive.
  fs::remove_all(dir, ignored);
  fs::create_directories(dir, ignored);
  return dir;
}

// True only if the unpacker returned 0 and the tree gave a fingerprint; `out` is untouched
// otherwise. The scratch directory is removed either way.
bool Fingerprint(const Settings& settings, dos::Machine& machine, const Archive& archive,
                 const std::vector<std::string>& leftOut, int logFd, ContentFingerprint& out) {
  std::string scratch = ScratchDir(settings, machine);
  std::string scratchDos = machine.DosPathOf(scratch) + "\\";
  // Within the limits of the settings, as for the module: a filed archive
  // is outside input too.
  RunOptions options;
  options.timeLimitSeconds = settings.programSeconds;
  options.logFd = logFd;
  options.outputToLog = true;
  options.ownSession = true;
  options.limits = settings.limits;
  // Must follow the copy of the limits, which would overwrite it.
  options.limits.cpuSeconds = settings.programSeconds;
  std::string line = "*Q*Z*X " + archive.unpacker->unpackProgram + " " +
                     archive.unpacker->unpackParams + " " + archive.dosPath + " " + scratchDos;
  bool ok = RunProgramLine(line, machine, settings.programs, options) == 0;
  std::optional<ContentFingerprint> fingerprint;
  // Skipped after a failed run, so a half-unpacked tree never yields a fingerprint.
  if (ok) fingerprint = FingerprintTree(scratchDos, leftOut);
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  if (!fingerprint) return false;
  out = *fingerprint;
  return true;
}

// Records of FILESIDX.SHA that this run did not look at and whose archive is
// still in its area: another node filed them meanwhile.
void KeepLaterRecords(const std::vector<FingerprintRecord>& old,
                      const std::set<std::pair<std::string, int16_t>>& seen,
                      const std::vector<std::string>& areaDirs,
                      std::vector<FingerprintRecord>& records) {
  dos::Machine& machine = dos::Current();
  for (const FingerprintRecord& record : old) {
    // The area is part of the key: the same name in another area is another archive.
    if (seen.count({record.name, record.area})) continue;
    // Checked before the area is used as an index; area 3 reads areaDirs[2].
    if (record.area < 1 || static_cast<size_t>(record.area) > areaDirs.size()) continue;
    std::string path = JoinDos(areaDirs[record.area - 1], record.name);
    if (dos::KindOf(machine, path) == dos::EntryKind::kFile) records.push_back(record);
  }
}

// Unused records get an entry as well, empty if need be, so that entry n - 1 stays the directory
// of area n.
std::vector<std::string> AreaDirs(const Settings& settings) {
  std::vector<std::string> dirs;
  dos::File file;
  if (!file.Open(SystemFile(settings, "FILECFG.PRO"), dos::File::kRead, false)) return dirs;
  char record[kFileAreaRecordSize];
  while (file.Read(record, sizeof record) == static_cast<long>(sizeof record)) {
    dirs.emplace_back(
        record + kFileAreaDirOffset,
        strnlen(record + kFileAreaDirOffset, kFileAreaRecordSize - kFileAreaDirOffset));
  }
  return dirs;
}

}  // namespace

int FingerprintFileAreas(const Settings& settings, dos::Machine& machine, std::ostream& out,
                         std::string& error) {
  UnpackSettings unpack;
  if (!ReadUnpackSettings(machine.HostPath(JoinDos(settings.home, "UPSIEVE.CFG")), unpack, error)) {
    return 1;
  }
  std::vector<Archive> archives;
  if (!ListArchives(settings, unpack, archives, error)) return 1;
  int logFd =
      open(HostLogPath(settings, machine).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

  std::vector<FingerprintRecord> records;
  std::set<std::pair<std::string, int16_t>> seen;
  size_t failed = 0;
  for (size_t i = 0; i < archives.size(); ++i) {
    const Archive& archive = archives[i];
    // The carriage return rewrites one screen line, and the blanks wipe the tail of a longer name
    // before it.
    out << "\rfingerprinting " << i + 1 << "/" << archives.size() << " area " << archive.area << " "
        << archive.name << "            " << std::flush;
    // Noted before the outcome is known: an archive that fails now also loses its old record,
    // since KeepLaterRecords passes over whatever was seen.
    seen.insert({archive.name, archive.area});
    ContentFingerprint fingerprint;
    if (Fingerprint(settings, machine, archive, unpack.leftOut, logFd, fingerprint)) {
      records.push_back({fingerprint, archive.name, archive.area});
    } else {
      ++failed;
      out << "\n" << archive.dosPath << " cannot be unpacked: not fingerprinted\n";
    }
  }
  // A log that could not be opened left -1, and the run went on without stopping.
  if (logFd >= 0) close(logFd);
  out << "\n";

  // Under the index's lock, which every node's update holds.
  dos::File lock;
  if (!lock.Open(SystemFile(settings, "FILESIDX.LCK"), dos::File::kAppend, false) || !lock.Lock()) {
    error = "cannot lock " + SystemFile(settings, "FILESIDX.LCK");
    return 1;
  }
  const std::string path = SystemFile(settings, "FILESIDX.SHA");
  std::vector<FingerprintRecord> old;
  // Read only under the lock, so that records other nodes added during the unpacking are in `old`
  // and can be kept.
  if (!ReadFingerprints(path, old)) {
    error = "cannot read " + path;
    return 1;
  }
  KeepLaterRecords(old, seen, AreaDirs(settings), records);
  if (!WriteFingerprints(path, SystemFile(settings, "SHA_HOST.$$$"), records)) {
    error = "cannot write " + path;
    return 1;
  }
  out << records.size() << " fingerprint(s) in " << path;
  if (failed) out << ", " << failed << " archive(s) not unpacked";
  out << "\n";
  // Archives that would not unpack are counted in the summary but do not make the run fail.
  return 0;
}
