// Descriptions are text. A FILE_ID.DIZ, a pre-entered record or a typed line
// may carry any byte; what reaches FILES.BBS must not clear or retitle the
// screen of whoever lists the files, nor start an entry line of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How much of a description file is read at most.
inline constexpr size_t kDescriptionFileLimit = 64 * 1024;

// The text of a description file: up to Ctrl-Z (the end of a DOS text file),
// CR LF, a bare CR and LF each one line end (written as LF), every other byte
// below 0x20 and 0x7F dropped; code page 437 graphics (0x80 to 0xFF) kept.
std::string DescriptionText(std::string_view raw);
// One description line by the same rule: it ends at the first line end or
// Ctrl-Z, control bytes dropped.
std::string DescriptionLine(std::string_view raw);
