// The two private messages about an accepted file: a notice to the sysop,
// whose first line is German in both editions, and a thank-you to the caller
// built from the edition's texts.
#include <cstring>
#include <string>

#include "core/catalogue.h"
#include "core/check_config.h"
#include "core/text_format.h"
#include "filebase/upload_log.h"
#include "host/host.h"

namespace {

constexpr const char* kFrom = "Up Sieve";

// strnlen stops at the array's size, so a field filled to its last byte without a NUL is still
// read within its bounds.
std::string Field(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

}  // namespace

// Called by NotifyUpload only when sysopArea is not 0. The text is built first and posted last,
// because HostPostMessage takes no text of its own.
void PostSysopNotice(const std::string& moment, const std::string& filedName,
                     const std::string& uploader) {
  const SystemConfig& system = HostSystem();
  const std::string sysop = Field(system.sysopName, sizeof system.sysopName);
  // %-13s pads a shorter name with blanks on the right: NEW.ZIP, 7 characters, gets 6 of them and
  // then the blank of the format. A longer name is not cut.
  HostMsgTextStart(FormatText("%s Upload von %-13s durch %s\n\n", moment.c_str(), filedName.c_str(),
                              uploader.c_str())
                       .c_str());
  HostMsgTextAdd(FormatText("%s %s\n\n", MSG_TEXT_GENERATED, kModuleVersion).c_str());
  HostPostMessage(kFrom, sysop.c_str(), MSG_NEW_UPLOAD, checkConfig.sysopArea, true);
}

// The uploader's name serves as both greeting and addressee, so it must be the name the host posts
// to. The sysop's name appears only as the signature in the text.
void PostCallerThanks(const std::string& filedName, const std::string& uploader) {
  const SystemConfig& system = HostSystem();
  const std::string sysop = Field(system.sysopName, sizeof system.sysopName);
  HostMsgTextStart(FormatText("%s %s, \n\n", MSG_HELLO, uploader.c_str()).c_str());
  HostMsgTextAdd(
      FormatText("%s %s %s\n\n", MSG_GLAD_TO_APPEND, filedName.c_str(), MSG_TO_MY_FILEBASE)
          .c_str());
  HostMsgTextAdd(FormatText("%s\n\n", MSG_MANY_THANKS).c_str());
  HostMsgTextAdd(FormatText("%s\n\n\n\n\n", sysop.c_str()).c_str());
  HostMsgTextAdd(FormatText("%s %s\n\n\n", MSG_GENERATED_BY, kModuleVersion).c_str());
  HostPostMessage(kFrom, uploader.c_str(), MSG_THANKS_FOR_UPLOAD, checkConfig.userArea, true);
}
