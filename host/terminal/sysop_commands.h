// The sysop's commands beside a run: the messages of an area, the user base,
// the host's file index FILESIDX.PB, and the file areas of FILECFG.PRO.
#pragma once

#include <iosfwd>
#include <string>

#include "host/terminal/settings.h"

namespace dos {
class Machine;
}

// Each prints to `out`; 0 on success, else non-zero with a reason in `error`.
// The machine has the settings' drives mapped and is the DOS layer's current.
int ListMessages(const Settings& settings, dos::Machine& machine, int area, long number,
                 std::ostream& out, std::string& error);
int ListUsers(const Settings& settings, dos::Machine& machine, std::ostream& out,
              std::string& error);
// With a name: only the records of that name (case does not matter).
int ListFileIndex(const Settings& settings, const std::string& name, std::ostream& out,
                  std::string& error);
int ListFileAreas(const Settings& settings, std::ostream& out, std::string& error);
// Writes area `number`'s name and file directory (a DOS path) into its record,
// keeping the record's other bytes; the file grows by empty records as needed.
int DefineFileArea(const Settings& settings, int number, const std::string& name,
                   const std::string& directory, std::ostream& out, std::string& error);

// FILECFG.PRO and FILESIDX.PB record layout.
constexpr size_t kFileAreaRecordSize = 266;
constexpr size_t kFileAreaDirOffset = 160;
constexpr size_t kFileIndexRecordSize = 15;
