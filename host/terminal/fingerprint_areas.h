// bbshost index --fingerprint: builds FILESIDX.SHA for the archives already in
// the file areas of FILECFG.PRO. Each archive is unpacked once, with the
// unpacker the module's UPSIEVE.CFG names for its type, into a scratch
// directory beside the index, and fingerprinted as the module fingerprints
// an upload. The new FILESIDX.SHA replaces the old one under the index's
// lock; records of archives that came after the areas were listed are kept,
// so the command can be run again at any time.
#pragma once

#include <iosfwd>
#include <string>

#include "host/terminal/settings.h"

namespace dos {
class Machine;
}

// Prints a progress line as it goes; 0 on success, else non-zero with a
// reason in `error`.
int FingerprintFileAreas(const Settings& settings, dos::Machine& machine, std::ostream& out,
                         std::string& error);
