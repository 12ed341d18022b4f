// The sysop's commands; see sysop_commands.h.
#include "host/terminal/sysop_commands.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <ostream>
#include <vector>

#include "dos/dos.h"
#include "host/terminal/host_paths.h"
#include "host/terminal/jam/jam_base.h"
#include "host/terminal/user_base.h"

namespace {

// Each sysop command here stands by itself: it finds its file from the settings, reads it, prints
// to `out`, and on failure returns 1 with the reason in `error`. Messages and users come through
// jam::Base and UserBase. The file index and the file areas are plain files of fixed-size records,
// read here byte by byte. An area's number is not stored in its record: it is the record's place
// in FILECFG.PRO, counted from 1, so the listing and the defining of areas must count alike. Only
// DefineFileArea writes, and it holds the file's lock while it does.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The NUL-terminated text in a record field.
std::string FieldText(const char* field, size_t size) {
  // A field filled to its last byte has no NUL, so the search for one stops at the field's size.
  return std::string(field, strnlen(field, size));
}

std::string JamDate(uint32_t seconds) {
  // JAM dates are the local clock reading counted as Unix seconds.
  time_t t = static_cast<time_t>(seconds);
  // gmtime_r adds no time zone, so the stored clock reading comes out unchanged; a value of 0
  // prints as 1970-01-01 00:00.
  tm parts;
  gmtime_r(&t, &parts);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
  return text;
}

}  // namespace

// A `number` above 0 prints that one message with its text; 0 or less lists the whole area, one
// line a message.
int ListMessages(const Settings& settings, dos::Machine& machine, int area, long number,
                 std::ostream& out, std::string& error) {
  auto it = settings.messages.find(area);
  if (it == settings.messages.end()) {
    error = "no message area " + std::to_string(area) + " in the settings";
    return 1;
  }
  std::string path = machine.HostPath(it->second);
  jam::Base base;
  // An empty path means the DOS path has no host path; the base is then not opened, and the reason
  // below must not come from base.Error().
  if (path.empty() || !base.Open(path)) {
    error = "message base " + it->second + ": " + (path.empty() ? "no mapped drive" : base.Error());
    return 1;
  }
  if (number > 0) {
    jam::Message msg;
    if (!base.Read(static_cast<uint32_t>(number), msg)) {
      error = "message " + std::to_string(number) + ": " + base.Error();
      return 1;
    }
    out << "Message " << msg.number << (msg.isPrivate ? " (private)" : "") << "\n"
        << "Date:    " << JamDate(msg.dateWritten) << "\n"
        << "From:    " << msg.from << "\n"
        << "To:      " << msg.to << "\n"
        << "Subject: " << msg.subject << "\n\n";
    for (const std::string& line : msg.lines) out << line << "\n";
    return 0;
  }
  std::vector<jam::Message> messages;
  if (!base.List(messages)) {
    error = "message base " + it->second + ": " + base.Error();
    return 1;
  }
  for (const jam::Message& msg : messages) {
    // std::left stays set on the stream while setw holds for one item only, so each row ends with
    // std::right to keep the next row's number right-aligned. A name longer than 20 characters is
    // not cut and shifts the rest of its row.
    out << std::setw(5) << msg.number << "  " << JamDate(msg.dateWritten) << "  "
        << (msg.isPrivate ? "P " : "  ") << std::left << std::setw(20) << msg.from << " -> "
        << std::setw(20) << msg.to << "  " << msg.subject << std::right << "\n";
  }
  out << messages.size() << " message(s) in area " << area << "\n";
  return 0;
}

int ListUsers(const Settings& settings, dos::Machine& machine, std::ostream& out,
              std::string& error) {
  UserBase users;
  std::vector<UserCounters> list;
  // List runs only after a successful Open, so `error` holds the reason of the step that failed.
  if (!users.Open(UserBasePath(settings, machine), error) || !users.List(list, error)) return 1;
  out << std::left << std::setw(36) << "Name" << std::setw(20) << "Alias" << std::right
      << std::setw(8) << "Uploads" << std::setw(10) << "kB"
      << "  Last call (UTC)\n";
  for (const UserCounters& u : list) {
    out << std::left << std::setw(36) << u.name << std::setw(20) << u.alias << std::right
        << std::setw(8) << u.uploads << std::setw(10) << u.uploadKb << "  " << u.lastCall << "\n";
  }
  return 0;
}

int ListFileIndex(const Settings& settings, const std::string& name, std::ostream& out,
                  std::string& error) {
  std::string path = SystemFile(settings, "FILESIDX.PB");
  dos::File file;
  if (!file.Open(path, dos::File::kRead, false)) {
    error = "cannot read " + path;
    return 1;
  }
  std::string wanted = Upper(name);
  char record[kFileIndexRecordSize];
  long shown = 0, total = 0;
  // Only full records count: a tail shorter than 15 bytes ends the loop, so a 32-byte file gives
  // two records.
  while (file.Read(record, sizeof record) == static_cast<long>(sizeof record)) {
    ++total;
    std::string recordName = FieldText(record, 13);
    // The area number follows the 13-byte name, low byte first: 0x2C 0x01 is 300. Without the
    // casts to uint8_t a byte of 0x80 or more could be sign-extended and spoil the result.
    int area = static_cast<uint8_t>(record[13]) | static_cast<uint8_t>(record[14]) << 8;
    if (!wanted.empty() && Upper(recordName) != wanted) continue;
    out << std::left << std::setw(13) << recordName << std::right << std::setw(6) << area << "\n";
    ++shown;
  }
  // The count is printed only for a full listing. A name that is not found is reported in `out`
  // and is still a success.
  if (wanted.empty())
    out << total << " record(s)\n";
  else if (shown == 0)
    out << name << " is not in the index\n";
  return 0;
}

int ListFileAreas(const Settings& settings, std::ostream& out, std::string& error) {
  std::string path = SystemFile(settings, "FILECFG.PRO");
  dos::File file;
  if (!file.Open(path, dos::File::kRead, false)) {
    error = "cannot read " + path;
    return 1;
  }
  char record[kFileAreaRecordSize];
  int number = 0;
  while (file.Read(record, sizeof record) == static_cast<long>(sizeof record)) {
    // Empty records are counted before they are skipped, because the position is the area number:
    // if record 2 is empty, the next one is still area 3.
    ++number;
    // A record without a name is an unused area, like the zero-filled ones DefineFileArea puts in
    // front of a high number.
    if (record[0] == '\0') continue;
    out << std::setw(5) << number << "  " << std::left << std::setw(40)
        << FieldText(record, kFileAreaDirOffset) << " "
        << FieldText(record + kFileAreaDirOffset, kFileAreaRecordSize - kFileAreaDirOffset)
        << std::right << "\n";
  }
  return 0;
}

int DefineFileArea(const Settings& settings, int number, const std::string& name,
                   const std::string& directory, std::ostream& out, std::string& error) {
  std::string dir = directory;
  while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  // The arguments are all checked before the file is opened, so a refused call neither creates nor
  // changes it.
  if (number < 1 || number > 32767) {
    error = "an area number is 1 to 32767";
    return 1;
  }
  // 79 characters and a NUL fill the 80 bytes that are cleared for the name below.
  if (name.empty() || name.size() > 79) {
    error = "an area name has 1 to 79 characters";
    return 1;
  }
  // The module appends a backslash and keeps the result in 79 characters.
  if (dir.empty() || dir.size() > 78) {
    error = "an area directory has 1 to 78 characters";
    return 1;
  }
  std::string path = SystemFile(settings, "FILECFG.PRO");
  dos::File file;
  // If the file does not open for reading and writing, it is opened for appending and then tried
  // again; all the work goes through `file`, never through `create`.
  if (!file.Open(path, dos::File::kReadWrite, false)) {
    dos::File create;
    if (!create.Open(path, dos::File::kAppend, false) ||
        !file.Open(path, dos::File::kReadWrite, false)) {
      error = "cannot write " + path;
      return 1;
    }
  }
  // The lock comes before the size is taken, since the padding and the rewritten record both
  // depend on that size staying true.
  if (!file.Lock()) {
    error = "cannot lock " + path;
    return 1;
  }
  // Area 1 is at offset 0 and area 3 at 2 * 266 = 532.
  int64_t offset = static_cast<int64_t>(number - 1) * kFileAreaRecordSize;
  int64_t size = file.Size();
  std::string record(kFileAreaRecordSize, '\0');
  if (size < offset + static_cast<int64_t>(kFileAreaRecordSize)) {
    // Empty records up to the new one; a short last record is completed.
    int64_t whole = size / kFileAreaRecordSize * kFileAreaRecordSize;
    // The file ends before the end of the wanted record, so `whole` is never above `offset` and
    // the length cannot be negative. For area 4 in a file of one record it is 798 - 266 = 532 zero
    // bytes, the empty areas 2 and 3.
    std::string padding(static_cast<size_t>(offset - whole), '\0');
    if (!file.Seek(whole) || !file.Write(padding)) {
      error = "cannot write " + path;
      return 1;
    }
  } else if (!file.Seek(offset) ||
             file.Read(record.data(), record.size()) != static_cast<long>(kFileAreaRecordSize)) {
    error = "cannot read " + path;
    return 1;
  }
  // All 80 bytes are cleared first, so a shorter new name leaves no tail of the old one and always
  // ends in a NUL. Bytes 80 to 159, and those from 240 on, stay as they were read.
  std::fill(record.begin(), record.begin() + 80, '\0');
  std::memcpy(record.data(), name.data(), name.size());
  std::fill(record.begin() + kFileAreaDirOffset, record.begin() + kFileAreaDirOffset + 80, '\0');
  std::memcpy(record.data() + kFileAreaDirOffset, dir.data(), dir.size());
  // Reading the old record moved the file position past it, so the write has to seek back. Success
  // is reported only after Sync.
  if (!file.Seek(offset) || !file.Write(record) || !file.Sync()) {
    error = "cannot write " + path;
    return 1;
  }
  out << "area " << number << " is " << name << " in " << dir << "\n";
  return 0;
}
