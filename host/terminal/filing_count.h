// One filed upload counted in the user base under the filing's key, in the
// row of the caller who uploaded it: bbshost's countUpload services.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/terminal/user_base.h"

// kCountedNow, kCountedBefore, or kCountNotKept with the reason given to
// `log` (a name the base does not hold, a base that cannot be written).
int CountFiledUpload(UserBase& users, const std::function<void(const std::string&)>& log,
                     const std::string& name, int32_t uploads, int32_t kilobytes,
                     const std::string& key);
