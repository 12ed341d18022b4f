// Storing posted messages; see message_store.h.
#include "host/terminal/message_store.h"

#include <filesystem>

#include "dos/dos.h"

namespace {

// Appends a posted message to the JAM base of its area. Store finds the area's DOS path, BaseOf
// returns the open base or opens one, and this function converts the message, splitting its body
// into lines. Open bases are kept per area between calls. Failures come back as false with the
// reason in error.
jam::Message ToJam(const OutgoingMessage& message) {
  jam::Message msg;
  msg.from = message.from;
  msg.to = message.to;
  msg.subject = message.subject;
  msg.isPrivate = message.isPrivate;
  size_t start = 0;
  // "a\r\n\r\nb\r\n" gives "a", "" and "b": a final line feed adds no empty line.
  while (start < message.body.size()) {
    size_t end = message.body.find('\n', start);
    if (end == std::string::npos) end = message.body.size();
    std::string line = message.body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    msg.lines.push_back(line);
    start = end + 1;
  }
  return msg;
}

}  // namespace

jam::Base* MessageStore::BaseOf(int area, const std::string& dosPath, dos::Machine& machine,
                                std::string& error) {
  // The slot is filled only after a successful open, so after a failure it stays empty and the
  // next call tries again.
  std::unique_ptr<OpenBase>& open = open_[area];
  if (open && open->dosPath == dosPath && open->base.IsAtPath()) return &open->base;
  open.reset();
  std::string path = machine.HostPath(dosPath);
  if (path.empty()) {
    error = "message base " + dosPath + " is on no mapped drive";
    return nullptr;
  }
  // A new area's directory is made with its base.
  std::error_code ignored;
  // An error here is not lost: the Open below then fails and reports it.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  auto opened = std::make_unique<OpenBase>();
  opened->dosPath = dosPath;
  if (!opened->base.Open(path)) {
    error = "message base " + dosPath + ": " + opened->base.Error();
    return nullptr;
  }
  open = std::move(opened);
  return &open->base;
}

bool MessageStore::Store(const std::map<int, std::string>& areas, dos::Machine& machine,
                         const OutgoingMessage& message, std::string& error) {
  auto it = areas.find(message.area);
  if (it == areas.end()) {
    error = "no message base for area " + std::to_string(message.area);
    return false;
  }
  jam::Base* base = BaseOf(message.area, it->second, machine, error);
  if (base == nullptr) return false;
  if (!base->Append(ToJam(message))) {
    error = "message base " + it->second + ": " + base->Error();
    // Erasing destroys the base, so its error text is read first; the next message opens it anew.
    open_.erase(message.area);
    return false;
  }
  return true;
}
