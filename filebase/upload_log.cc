// Stand-in until the upload log lands.
#include "filebase/upload_log.h"

int LogAndNotifyUpload(const std::string&) { return 0; }
