// Storing posted messages; see message_store.h.
#include "host/terminal/message_store.h"

#include <filesystem>

#include "dos/dos.h"
#include "host/terminal/jam/jam_base.h"

bool StoreMessage(const std::map<int, std::string>& areas, dos::Machine& machine,
                  const OutgoingMessage& message, std::string& error) {
  auto it = areas.find(message.area);
  if (it == areas.end()) {
    error = "no message base for area " + std::to_string(message.area);
    return false;
  }
  std::string path = machine.HostPath(it->second);
  if (path.empty()) {
    error = "message base " + it->second + " is on no mapped drive";
    return false;
  }
  jam::Message msg;
  msg.from = message.from;
  msg.to = message.to;
  msg.subject = message.subject;
  msg.isPrivate = message.isPrivate;
  size_t start = 0;
  while (start < message.body.size()) {
    size_t end = message.body.find('\n', start);
    if (end == std::string::npos) end = message.body.size();
    std::string line = message.body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    msg.lines.push_back(line);
    start = end + 1;
  }
  // A new area's directory is made with its base.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  jam::Base base;
  if (!base.Open(path) || !base.Append(msg)) {
    error = "message base " + it->second + ": " + base.Error();
    return false;
  }
  return true;
}
