// UPLOAD.LOG and the notification messages to the sysop and the caller.
#pragma once

#include <string>

int LogAndNotifyUpload(const std::string& filedName);
