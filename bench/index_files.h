// Host file indexes (FILESIDX.PB) of any size for the benchmarks, laid out as
// a BBS's grows: areas one after the other, each area's names in ascending
// order, 15 bytes a record.
#pragma once

#include <string>

// A name no record of such an index holds, the duplicate test's worst case:
// it begins like almost every record, so that no record is told apart by its
// first byte alone.
inline constexpr const char* kAbsentName = "0999999Z.ZIP";
// A name that goes into the middle of the area in the middle of the index,
// just in front of the record there; each `variant` (0 to 675) is another
// such name, since an insert leaves out a name its area already holds.
std::string MiddleName(long records, int variant = 0);
// The area of that name.
int MiddleArea(long records);
// The name of the last record, which a duplicate test finds only at the end.
std::string LastName(long records);

// Writes an index of `records` records at the host path `path`; false when it
// cannot be written.
bool WriteIndex(const std::string& path, long records);
