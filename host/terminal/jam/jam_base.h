// A JAM message base on the host's disk: BASE.jhr (headers), BASE.jdt
// (texts), BASE.jdx (index) and BASE.jlr (last-read records); through the DOS
// layer they are BASE.JHR and so on. Messages are
// appended under the lock of the first byte of .JHR, as every JAM writer
// does, so mail readers, tossers and other nodes can share the base.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "host/terminal/jam/jam_format.h"

namespace jam {

struct Message {
  uint32_t number = 0;  // filled in when appended or read back
  std::string from;
  std::string to;
  std::string subject;
  std::vector<std::string> lines;  // the text, one entry per line, no line ends
  bool isPrivate = false;
  uint32_t dateWritten = 0;  // local time as Unix seconds; 0 takes the time of appending
  std::string origin;        // FTN address of the origin ("2:1/1"); optional
  std::string msgId;         // MSGID ("2:1/1 5f3a9c01"); optional
  uint32_t attribute = 0;    // read back
};

// A moment as JAM keeps dates: the local clock reading counted as Unix seconds.
uint32_t LocalUnixTime(std::time_t t);

class Base {
 public:
  Base() = default;
  ~Base();
  Base(const Base&) = delete;
  Base& operator=(const Base&) = delete;

  // Opens the base at `path`, a host path without extension
  // ("/srv/bbs/c/PB/MSG/SYSOP"), creating its files when they are missing.
  bool Open(const std::string& path);
  void Close();
  // True while the files at the base's path are the ones it holds open: no
  // tool has removed them or put others in their place since it opened them.
  bool IsAtPath() const;
  // Why the last call failed.
  const std::string& Error() const { return error_; }

  // Appends a message, raising the active count and the modification counter.
  bool Append(const Message& msg, uint32_t* number = nullptr);
  // The messages that are not deleted, in number order.
  bool List(std::vector<Message>& out);
  bool Read(uint32_t number, Message& out);
  bool ReadHeader(BaseHeader& out);

 private:
  bool Fail(const std::string& what);
  bool FailSys(const std::string& what);  // with the reason errno gives
  bool Lock();
  void Unlock();
  bool ReadAt(int fd, uint64_t offset, size_t size, std::string& out);
  bool WriteAt(int fd, uint64_t offset, const std::string& bytes);
  bool ReadMessageAt(uint32_t hdrOffset, Message& out, bool& deleted);

  std::string path_;
  int jhr_ = -1;
  int jdt_ = -1;
  int jdx_ = -1;
  bool readOnly_ = false;  // some file could be opened only for reading
  bool upper_ = false;     // the files' extensions are in upper case
  std::string error_;
};

}  // namespace jam
