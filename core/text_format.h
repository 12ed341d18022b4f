// printf-style formatting into a std::string, however long the result.
#pragma once

#include <cstdarg>
#include <string>

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with the values of a variadic call; `args` is left to the caller.
std::string FormatTextV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
