// The lines of a DOS drop file as the BBS wrote them: CR LF or LF line ends,
// trailing blanks and a closing Ctrl-Z left out; and the checks that the
// readers of DOOR.SYS and DORINFOn.DEF share.
#pragma once

#include <string>
#include <vector>

// False with a one-line reason when the file cannot be read.
bool ReadDropFileLines(const std::string& path, std::vector<std::string>& lines,
                       std::string& error);

// A whole line of decimal digits (with a sign) that fits 32 bits.
bool DropFileNumber(const std::string& text, long& out);

// "COMn" or "COMn:" in any case: n in port, 0 for a local caller.
bool DropFileComPort(const std::string& text, int& port);

// A caller's name the host can use: 1 to 35 characters, no control bytes.
bool DropFileName(const std::string& text);

// "drop file PATH line N: WHAT", the one line a refusal gives.
std::string DropFileLineError(const std::string& path, size_t line, const std::string& what);
