// Messages the module posts, stored in the JAM base of their area.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "host/terminal/jam/jam_base.h"

namespace dos {
class Machine;
}

struct OutgoingMessage {
  std::string from, to, subject;
  int16_t area = 0;
  bool isPrivate = false;
  std::string body;  // lines end in "\n"
};

// The message bases of one run. A base stays open after its first message,
// so that the next one to its area is only appended; it is opened again when
// a tool has removed or replaced its files meanwhile.
class MessageStore {
 public:
  // Appends the message to the base that `areas` names for its area (a DOS
  // path without extension), creating the base when it is missing. False
  // with a reason.
  bool Store(const std::map<int, std::string>& areas, dos::Machine& machine,
             const OutgoingMessage& message, std::string& error);

 private:
  struct OpenBase {
    std::string dosPath;
    jam::Base base;
  };
  // The base of `dosPath`, opened now unless it is open already.
  jam::Base* BaseOf(int area, const std::string& dosPath, dos::Machine& machine,
                    std::string& error);
  std::map<int, std::unique_ptr<OpenBase>> open_;
};
