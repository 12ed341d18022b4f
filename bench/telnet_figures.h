// The figures of a telnet node: the CPU a node takes while its caller sits
// at the banner, and a 20 MB ZMODEM upload through bbshost's relay over
// loopback TCP (the caller's side escaping 0xFF as a telnet client does)
// against the same transfer between sz and rz on a plain socketpair.
#pragma once

#include <string>

#include "bench/figures.h"

void AddTelnetFigures(FigureTable& table, const std::string& workDir);
