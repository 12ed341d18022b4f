// Code page 437, the character set of the module's texts and screens, and its
// UTF-8 form for terminals that expect UTF-8.
#pragma once

#include <cstdint>
#include <string>

// The UTF-8 bytes of one code page 437 byte (from glibc's iconv table).
const std::string& Cp437ToUtf8(uint8_t byte);
