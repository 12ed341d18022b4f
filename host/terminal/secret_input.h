// A new password typed by the sysop: without echo on a terminal, asked twice
// so that a typo is noticed; from a script, the first line of its input.
#pragma once

#include <string>

// Reads from `fd`, prompting on standard error when it is a terminal. False
// with the reason when the two differ, nothing came, or the password is not
// one a caller could type (empty, control bytes, too long).
bool ReadNewPassword(int fd, std::string& password, std::string& error);
