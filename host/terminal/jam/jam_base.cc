// Opening, appending to and reading a JAM message base.
#include "host/terminal/jam/jam_base.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace jam {

// Adds the zone's offset to the UTC count. At one hour east of UTC, 1700000000 becomes 1700003600.
uint32_t LocalUnixTime(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<uint32_t>(t + local.tm_gmtoff);
}

namespace {

// "+0100" style offset of local time from UTC at `t`, as the TZUTC kludge wants.
std::string TzUtc(std::time_t t) {
  // The sign is printed apart from the digits because the hours alone can lose it. An offset of
  // -1800 seconds is -30 minutes, whose hours are 0, and still gives "-0030". An offset of 3600
  // seconds gives "0100", with no plus sign.
  std::tm local{};
  localtime_r(&t, &local);
  long minutes = local.tm_gmtoff / 60;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%02ld%02ld", minutes < 0 ? "-" : "", labs(minutes) / 60,
                labs(minutes) % 60);
  return buf;
}

// Returns -1 when fstat fails, which callers can tell from the 0 of an empty file.
int64_t SizeOf(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? st.st_size : -1;
}

}  // namespace

Base::~Base() { Close(); }

// Goes through pointers so that each member is reset to -1. A second call therefore closes nothing
// twice, which Open and the destructor count on.
void Base::Close() {
  for (int* fd : {&jhr_, &jdt_, &jdx_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

// Always returns false, so that a caller can record the reason and fail in one return statement.
bool Base::Fail(const std::string& what) {
  error_ = path_ + ": " + what;
  return false;
}

// Must be called before anything else can change errno, as the reason is taken from there.
bool Base::FailSys(const std::string& what) { return Fail(what + ": " + std::strerror(errno)); }

bool Base::Open(const std::string& path) {
  Close();
  path_ = path;
  readOnly_ = false;
  // JAM tools on Linux name the files with lower-case extensions; a base whose
  // files were made with upper-case ones is used as it is.
  struct stat st;
  // Only .JHR is looked for, and the answer sets the case of all four extensions. With no .JHR
  // there, the lower-case names are opened or created. IsAtPath needs the same choice later, so it
  // is kept in upper_.
  bool upper = stat((path + ".JHR").c_str(), &st) == 0;
  upper_ = upper;
  struct Part {
    const char* ext;
    int* fd;
  };
  // The .jlr file is opened so that it gets created with the others. Its descriptor stays local
  // and is closed once the loop is done.
  int jlr = -1;
  for (Part p :
       {Part{".jhr", &jhr_}, Part{".jdt", &jdt_}, Part{".jdx", &jdx_}, Part{".jlr", &jlr}}) {
    std::string ext = p.ext;
    if (upper) {
      for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    *p.fd = open((path + ext).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A base this user may only read can still be listed.
    if (*p.fd < 0 && (errno == EACCES || errno == EROFS)) {
      *p.fd = open((path + ext).c_str(), O_RDONLY | O_CLOEXEC);
      // A .jlr that can only be read does not make the base read-only, since nothing here writes
      // to it.
      if (*p.fd >= 0 && p.fd != &jlr) readOnly_ = true;
    }
    if (*p.fd < 0 && p.fd == &jlr) continue;  // last-read records are not needed here
    if (*p.fd < 0) {
      // The error is recorded before the descriptors are closed, while errno still belongs to the
      // failed open. FailSys returns false, so ok carries the failure past the cleanup.
      bool ok = FailSys("cannot open " + ext);
      if (jlr >= 0) close(jlr);
      Close();
      return ok;
    }
  }
  if (jlr >= 0) close(jlr);
  // A new base gets its header under the lock, so that two nodes creating it
  // at once write it only once.
  if (!Lock()) {
    Close();
    return false;
  }
  // The size is taken with the lock held. A node that had to wait while another wrote the header
  // now finds 1024 bytes and goes on to check them instead of writing its own.
  int64_t size = SizeOf(jhr_);
  bool ok = true;
  if (size == 0) {
    BaseHeader h;
    h.dateCreated = LocalUnixTime(std::time(nullptr));
    ok = WriteAt(jhr_, 0, EncodeBaseHeader(h));
  } else {
    std::string bytes;
    BaseHeader h;
    ok = ReadAt(jhr_, 0, kBaseHeaderSize, bytes) && DecodeBaseHeader(bytes, h);
    // Replaces whatever ReadAt reported, so a file too short to hold a base header gets this
    // message too.
    if (!ok) Fail("not a JAM message base");
  }
  Unlock();
  // Comes after Unlock, which still needs jhr_ open.
  if (!ok) Close();
  return ok;
}

// Compares device and inode of each open file with those of the file now under its name. A
// replacement with the same contents has another inode and gives false, and so does a missing file
// or a closed base.
bool Base::IsAtPath() const {
  struct Part {
    const char* ext;
    int fd;
  };
  for (Part p : {Part{".jhr", jhr_}, Part{".jdt", jdt_}, Part{".jdx", jdx_}}) {
    std::string ext = p.ext;
    if (upper_) {
      for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct stat open {
    }, named{};
    if (p.fd < 0 || fstat(p.fd, &open) != 0 || stat((path_ + ext).c_str(), &named) != 0 ||
        open.st_dev != named.st_dev || open.st_ino != named.st_ino)
      return false;
  }
  return true;
}

// Waits until the first byte of .JHR is free. Record locks are held per process, so this is what
// keeps separate nodes apart.
bool Base::Lock() {
  struct flock lock {};
  // A base opened only for reading can only be read-locked, and is never written.
  lock.l_type = readOnly_ ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  while (fcntl(jhr_, F_SETLKW, &lock) != 0) {
    // A signal can interrupt the wait. That is no failure, and the loop asks for the lock again.
    if (errno != EINTR) return FailSys("cannot lock .JHR");
  }
  return true;
}

void Base::Unlock() {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  fcntl(jhr_, F_SETLK, &lock);
}

// Reads exactly `size` bytes or fails. The buffer is allocated at full size first, so a size taken
// from a file must be checked against that file's length before the call. A size of 0 succeeds
// with an empty result, as List needs for a base without messages.
bool Base::ReadAt(int fd, uint64_t offset, size_t size, std::string& out) {
  out.assign(size, '\0');
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailSys("cannot read");
    if (n == 0) return Fail("damaged: a file ends early");
    done += static_cast<size_t>(n);
  }
  return true;
}

// Goes on after a short write until every byte is out. Writing at the file's end makes it grow,
// which is how Append adds texts and headers.
bool Base::WriteAt(int fd, uint64_t offset, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailSys("cannot write");
    done += static_cast<size_t>(n);
  }
  return true;
}

// Takes no lock itself, so Append can call it inside its own locked section.
bool Base::ReadHeader(BaseHeader& out) {
  std::string bytes;
  if (jhr_ < 0) return Fail("not open");
  if (!ReadAt(jhr_, 0, kBaseHeaderSize, bytes)) return false;
  return DecodeBaseHeader(bytes, out) || Fail("not a JAM message base");
}

bool Base::Append(const Message& msg, uint32_t* number) {
  if (jhr_ < 0) return Fail("not open");
  if (readOnly_) return Fail("the message base may only be read");
  if (!Lock()) return false;
  // The steps run in a lambda so that each early return still reaches the single Unlock below.
  bool ok = [&] {
    BaseHeader base;
    if (!ReadHeader(base)) return false;
    int64_t jdxSize = SizeOf(jdx_), jdtSize = SizeOf(jdt_), jhrSize = SizeOf(jhr_);
    if (jdxSize < 0 || jdtSize < 0 || jhrSize < 0) return FailSys("cannot stat");
    // Offsets are 32-bit: a base that would grow past them takes no more.
    if (jdtSize > int64_t{UINT32_MAX} / 2 || jhrSize > int64_t{UINT32_MAX} / 2) {
      // The sizes compared are those before the append: a file of 2147483647 bytes still passes,
      // one byte more is refused.
      return Fail("message base full");
    }
    // A record cut short by a crash is overwritten by the next one.
    auto count = static_cast<uint32_t>(jdxSize / kIndexRecordSize);

    std::time_t now = std::time(nullptr);
    MessageHeader h;
    // The number follows from the place in the index. With a base number of 1 and 20 bytes in
    // .JDX, count is 2, the message gets number 3 and its record goes to byte 16, over the 4 stray
    // bytes.
    h.messageNumber = base.baseMsgNum + count;
    h.dateWritten = msg.dateWritten != 0 ? msg.dateWritten : LocalUnixTime(now);
    h.dateProcessed = LocalUnixTime(now);
    h.attribute = kAttrLocal | kAttrTypeLocal | (msg.isPrivate ? uint32_t{kAttrPrivate} : 0u);
    // Without a MSGID the CRC keeps its default, kNone.
    if (!msg.msgId.empty()) h.msgIdCrc = Crc(msg.msgId);
    std::string text;
    // Each line gets a CR, the last one too. A line must hold no CR or LF of its own:
    // ReadMessageAt would split it at the CR and drop the LF.
    for (const std::string& line : msg.lines) text += line + '\r';
    h.txtOffset = static_cast<uint32_t>(jdtSize);
    h.txtLen = static_cast<uint32_t>(text.size());

    std::vector<Subfield> fields;
    if (!msg.origin.empty()) fields.push_back({kOrigAddress, msg.origin});
    if (!msg.msgId.empty()) fields.push_back({kMsgId, msg.msgId});
    fields.push_back({kSenderName, msg.from});
    fields.push_back({kReceiverName, msg.to});
    fields.push_back({kSubject, msg.subject});
    fields.push_back({kTzUtc, TzUtc(now)});

    // Text and header first, the index record and the count last: a reader
    // never finds an index entry whose header is not there yet.
    if (!WriteAt(jdt_, static_cast<uint64_t>(jdtSize), text)) return false;
    if (!WriteAt(jhr_, static_cast<uint64_t>(jhrSize), EncodeMessage(h, fields))) return false;
    // The header's offset is the old end of .JHR, where it was just written.
    IndexRecord idx{Crc(msg.to), static_cast<uint32_t>(jhrSize)};
    if (!WriteAt(jdx_, uint64_t{count} * kIndexRecordSize, EncodeIndexRecord(idx))) return false;
    // Raised on the header read under this lock, not on one kept since Open, so appends by other
    // nodes stay counted.
    base.activeMsgs++;
    base.modCounter++;
    if (!WriteAt(jhr_, 0, EncodeBaseHeader(base))) return false;
    // Set only after every write has succeeded; on failure the caller's variable is left alone.
    if (number != nullptr) *number = h.messageNumber;
    return true;
  }();
  Unlock();
  return ok;
}

// Reads the fixed header, then the subfields, then the text. `out` and `deleted` are set only once
// all three have been read and decoded.
bool Base::ReadMessageAt(uint32_t hdrOffset, Message& out, bool& deleted) {
  std::string bytes;
  MessageHeader h;
  if (!ReadAt(jhr_, hdrOffset, kMessageHeaderSize, bytes)) return false;
  if (!DecodeMessageHeader(bytes, h)) return Fail("damaged message header");
  // Sizes from a damaged header must not be taken on trust.
  if (uint64_t{hdrOffset} + kMessageHeaderSize + h.subfieldLen >
          static_cast<uint64_t>(SizeOf(jhr_)) ||
      uint64_t{h.txtOffset} + h.txtLen > static_cast<uint64_t>(SizeOf(jdt_))) {
    // The sums are made in 64 bits, so they cannot wrap. A header at 1024 that claims 2147483648
    // bytes of subfields would need a file of 2147484748 bytes, and ends here before a buffer of
    // that size is made.
    return Fail("damaged: message " + std::to_string(h.messageNumber) + " runs past its file");
  }
  std::vector<Subfield> fields;
  if (!ReadAt(jhr_, uint64_t{hdrOffset} + kMessageHeaderSize, h.subfieldLen, bytes)) return false;
  if (!DecodeSubfields(bytes, fields)) return Fail("damaged subfields");
  std::string text;
  if (!ReadAt(jdt_, h.txtOffset, h.txtLen, text)) return false;

  out = Message{};
  out.number = h.messageNumber;
  out.dateWritten = h.dateWritten;
  out.attribute = h.attribute;
  out.isPrivate = (h.attribute & kAttrPrivate) != 0;
  deleted = (h.attribute & kAttrDeleted) != 0;
  // When an id occurs twice the later subfield wins, and ids without a case are passed over.
  for (const Subfield& f : fields) {
    switch (f.id) {
      case kSenderName:
        out.from = f.data;
        break;
      case kReceiverName:
        out.to = f.data;
        break;
      case kSubject:
        out.subject = f.data;
        break;
      case kOrigAddress:
        out.origin = f.data;
        break;
      case kMsgId:
        out.msgId = f.data;
        break;
      default:
        break;
    }
  }
  std::string line;
  // Only CR ends a line. LF is dropped, so a text with CR LF line ends reads the same, and two CRs
  // in a row give an empty line.
  for (char ch : text) {
    if (ch == '\r') {
      out.lines.push_back(line);
      line.clear();
    } else if (ch != '\n') {
      line += ch;
    }
  }
  // Keeps a last line that has no CR. After a closing CR nothing is left, so no extra empty line
  // appears.
  if (!line.empty()) out.lines.push_back(line);
  return true;
}

bool Base::Read(uint32_t number, Message& out) {
  BaseHeader base;
  if (!ReadHeader(base)) return false;
  int64_t jdxSize = SizeOf(jdx_);
  uint64_t count = jdxSize < 0 ? 0 : static_cast<uint64_t>(jdxSize) / kIndexRecordSize;
  // The lower bound is tested first because the subtraction is unsigned and would wrap for a
  // smaller number. With base number 1 and two records, 0 fails the first test and 3 fails the
  // second, as 3 - 1 is not below 2.
  if (number < base.baseMsgNum || number - base.baseMsgNum >= count) {
    return Fail("no message " + std::to_string(number));
  }
  std::string bytes;
  if (!ReadAt(jdx_, uint64_t{number - base.baseMsgNum} * kIndexRecordSize, kIndexRecordSize,
              bytes)) {
    return false;
  }
  IndexRecord idx = DecodeIndexRecord(bytes);
  bool deleted = false;
  if (idx.hdrOffset == kNone) return Fail("no message " + std::to_string(number));
  if (!ReadMessageAt(idx.hdrOffset, out, deleted)) return false;
  // For a deleted message `out` has been filled, though the call returns false.
  return !deleted || Fail("message " + std::to_string(number) + " is deleted");
}

// Reads the whole index at once and follows it in order, so the result is in number order. The
// first message that cannot be read ends the listing with false, and `out` then holds those before
// it.
bool Base::List(std::vector<Message>& out) {
  out.clear();
  BaseHeader base;
  if (!ReadHeader(base)) return false;
  std::string index;
  int64_t jdxSize = SizeOf(jdx_);
  size_t count = jdxSize < 0 ? 0 : static_cast<size_t>(jdxSize) / kIndexRecordSize;
  if (!ReadAt(jdx_, 0, count * kIndexRecordSize, index)) return false;
  for (size_t i = 0; i < count; ++i) {
    IndexRecord idx = DecodeIndexRecord(index.substr(i * kIndexRecordSize, kIndexRecordSize));
    if (idx.hdrOffset == kNone) continue;
    Message msg;
    bool deleted = false;
    if (!ReadMessageAt(idx.hdrOffset, msg, deleted)) return false;
    if (!deleted) out.push_back(std::move(msg));
  }
  return true;
}

}  // namespace jam
