// What bbshost needs of the module's UPSIEVE.CFG to fingerprint the archives
// already filed as the module fingerprints an upload: how each archive type
// is unpacked (the PACKER blocks) and which names do not count (the DESCFILE
// and KILLFILE lists and the INCLUDEFILE's name). Lines are read as the
// module reads them: keywords in any case, ";" first makes a comment, list
// entries upper-cased up to a line "END".
#pragma once

#include <string>
#include <vector>

struct UnpackerEntry {
  std::string ext;            // ".ZIP", upper case
  std::string unpackProgram;  // the DOS program, as the module runs it
  std::string unpackParams;   // its options before the archive and the directory
};

struct UnpackSettings {
  std::vector<UnpackerEntry> unpackers;  // in the file's order
  std::vector<std::string> leftOut;      // upper-case names that do not count
};

// False with a reason when the file cannot be read.
bool ReadUnpackSettings(const std::string& hostPath, UnpackSettings& settings, std::string& error);

// The first unpacker whose extension is part of the file's extension, as the
// module chooses it; null when none is.
const UnpackerEntry* UnpackerFor(const UnpackSettings& settings, const std::string& fileName);
