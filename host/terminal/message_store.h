// Messages the module posts, stored in the JAM base of their area.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace dos {
class Machine;
}

struct OutgoingMessage {
  std::string from, to, subject;
  int16_t area = 0;
  bool isPrivate = false;
  std::string body;  // lines end in "\n"
};

// Appends the message to the base that `areas` names for its area (a DOS path
// without extension), creating the base when it is missing. False with a
// reason.
bool StoreMessage(const std::map<int, std::string>& areas, dos::Machine& machine,
                  const OutgoingMessage& message, std::string& error);
