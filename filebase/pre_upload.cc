// Stand-in until the pre-upload list lands.
#include "filebase/pre_upload.h"

int PreEnterFile(const std::string&) { return 0; }
std::optional<PreDescRecord> FindPreDescription(const std::string&, const std::string&) {
  return std::nullopt;
}
