// Where bbshost finds what is shipped with it: the sample files of contrib/
// (settings, UPSIEVE.CFG, adapters, signatures, banner, screens) and the
// module editions. An installed bbshost finds them under its own prefix
// (<prefix>/bin/bbshost beside <prefix>/share/upsieve and
// <prefix>/lib/upsieve), so an installed tree may move; the bbshost of a build
// tree takes the source tree's contrib/ and the modules it built.
#pragma once

#include <string>

// The directory of the shipped files; empty when none is found.
std::string ShareDirectory();
// The shared object of an edition ("en", "de"); empty when none is found.
std::string EditionModule(const std::string& edition);
