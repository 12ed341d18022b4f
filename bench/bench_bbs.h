// The small BBS the benchmarks run bbshost on: the sample UPSIEVE.CFG and
// screens, two file areas, an index, and bbshost's settings without pauses;
// with the helpers they share for files and a process's CPU time.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

// Lays the BBS out under `root` (drive C is root/c, the settings are
// root/bbshost.toml) with an index of `indexRecords` records; empty, or
// what went wrong.
std::string LayOutBbs(const std::filesystem::path& root, long indexRecords);

void WriteText(const std::filesystem::path& path, const std::string& text);
std::string ReadText(const std::filesystem::path& path);

// The CPU time in seconds that process `pid` has spent itself (not its
// children); for a process that has ended, read before it is waited for.
double OwnCpuSeconds(pid_t pid);
