// PROTOCOL and PACKER definition blocks, and the placeholder substitution.
#pragma once

#include <string>

// Replaces the first `placeholder` in `text` by `value`; the position right
// after the inserted value, or std::string::npos when there was none.
size_t ReplaceFirst(std::string& text, const std::string& placeholder, const std::string& value);
