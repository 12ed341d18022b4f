// The debug log "SIV_29.LOG" in the home directory: one time-stamped line per
// call, written in every run. The file is opened and closed for each line, so
// a line is on disk when the call returns.
#pragma once

#include <ctime>
#include <string>

// Appends one line: the stamp "05-Nov-94 21:07:33 " (local time, month from
// MSG_MONTHS of the edition, years counted from 1900), the text, a line end.
// A line that cannot be written is dropped. Always 0.
int DebugLog(const std::string& text);
// Formats the text, then DebugLog; a long text is never cut.
void DebugLogF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The local calendar time a log line is stamped with. Tests set their own
// clock; nullptr puts back the system clock.
using DebugLogClock = std::tm (*)();
void SetDebugLogClock(DebugLogClock clock);

// The stamp for a calendar time: LogMoment and a blank.
std::string DebugLogStamp(const std::tm& time);
// "05-Nov-94 21:07:33": a calendar time as the logs and messages of the module
// show it, with the month from MSG_MONTHS of the edition.
std::string LogMoment(const std::tm& time);
// The local calendar time now: the system clock of the stamps.
std::tm LocalTimeNow();
