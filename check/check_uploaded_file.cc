// Stand-in until the check pipeline lands.
#include "check/check_result.h"

RejectReason rejectReason = RejectNone;

CheckResult CheckUploadedFile(std::string, uint32_t) { return CheckDone; }
