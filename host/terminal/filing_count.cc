// One filed upload counted in the user base; see filing_count.h.
#include "host/terminal/filing_count.h"

#include "host/host.h"

int CountFiledUpload(UserBase& users, const std::function<void(const std::string&)>& log,
                     const std::string& name, int32_t uploads, int32_t kilobytes,
                     const std::string& key) {
  bool before = false;
  std::string error;
  if (!users.CountFiling(name, key, uploads, kilobytes, before, error)) {
    log(error);
    return kCountNotKept;
  }
  return before ? kCountedBefore : kCountedNow;
}
