// Reading the module's UPSIEVE.CFG for the fingerprints; see unpack_settings.h.
#include "host/terminal/unpack_settings.h"

#include <fstream>

namespace {

// Changes only a to z, whatever the locale; bytes above 127, such as code page 437 letters, stay
// as they are.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return text;
}

// The line without its line end and leading blanks; empty for a comment.
std::string LineText(std::string line) {
  if (size_t lf = line.find('\n'); lf != std::string::npos) line.erase(lf);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t start = line.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || line[start] == ';') return "";
  return line.substr(start);
}

// One reader over the stream, passed by reference to the block readers below, so that each of them
// goes on where the last one stopped.
class Lines {
 public:
  explicit Lines(std::ifstream& in) : in_(in) {}
  // The next line that is neither blank nor a comment.
  bool Next(std::string& text) {
    for (std::string line; std::getline(in_, line);) {
      text = LineText(line);
      if (!text.empty()) return true;
    }
    return false;
  }

 private:
  std::ifstream& in_;
};

// Collects entries in upper case until a line that is exactly END, or the end of the file. An
// entry that merely contains END is kept.
void ReadList(Lines& lines, std::vector<std::string>& out) {
  for (std::string text; lines.Next(text);) {
    std::string entry = Upper(text);
    if (entry == "END") return;
    out.push_back(entry);
  }
}

// Reads one packer block by position: its first, third and fifth lines are kept. Unlike in
// ReadList, any line containing END closes the block.
void ReadPacker(Lines& lines, std::vector<UnpackerEntry>& out) {
  std::vector<std::string> fields;
  for (std::string text; lines.Next(text);) {
    std::string upper = Upper(text);
    if (upper.find("END") != std::string::npos) break;
    fields.push_back(upper);
  }
  // A block of fewer than three lines adds no entry; only the fifth line may be absent, and is
  // then empty.
  if (fields.size() < 3) return;
  out.push_back({fields[0], fields[2], fields.size() > 4 ? fields[4] : ""});
}

// The value after the first blank of the line, leading blanks skipped.
std::string Value(const std::string& text) {
  // Only a space separates the keyword from its value, and blanks inside the value are kept.
  size_t blank = text.find(' ');
  if (blank == std::string::npos) return "";
  size_t start = text.find_first_not_of(" \t\r\n", blank);
  return start == std::string::npos ? "" : text.substr(start);
}

// Cuts after the last backslash or drive colon, so "C:\UP\BBS.TXT" gives "BBS.TXT". A forward
// slash does not separate.
std::string FileNamePart(const std::string& path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// Keywords are mostly found anywhere in the line, in either case, and the first branch that
// matches takes it. When the file cannot be opened, `settings` is left as it was.
bool ReadUnpackSettings(const std::string& hostPath, UnpackSettings& settings, std::string& error) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    error = "cannot read " + hostPath;
    return false;
  }
  settings = UnpackSettings{};
  std::vector<std::string> descFile, killFile;
  std::string includeFile;
  Lines lines(in);
  for (std::string text; lines.Next(text);) {
    std::string upper = Upper(text);
    if (upper.find("INCLUDEFILE") != std::string::npos) {
      includeFile = Value(text);
    } else if (upper.find("KILLFILE") != std::string::npos) {
      // A repeated KILLFILE or DESCFILE block replaces the earlier one, whereas packer blocks add
      // up.
      killFile.clear();
      ReadList(lines, killFile);
    } else if (upper.find("DESCFILE") != std::string::npos) {
      descFile.clear();
      ReadList(lines, descFile);
    } else if (upper == "UNWANTED" || upper == "UNCHECKED") {
      // The entries are read and dropped, so that none of them is mistaken for a keyword by the
      // outer loop.
      std::vector<std::string> ignored;
      ReadList(lines, ignored);
    } else if (upper.find("PROTOCOL") != std::string::npos) {
      // Skips the block up to a line containing END, for the same reason.
      for (std::string inner; lines.Next(inner) && Upper(inner).find("END") == std::string::npos;) {
      }
    } else if (upper.find("PACKER") != std::string::npos) {
      ReadPacker(lines, settings.unpackers);
    }
  }
  // The order is fixed whatever the order in the file: description files, kill files, then the
  // name part of the include file.
  settings.leftOut = descFile;
  settings.leftOut.insert(settings.leftOut.end(), killFile.begin(), killFile.end());
  if (!includeFile.empty()) settings.leftOut.push_back(Upper(FileNamePart(includeFile)));
  return true;
}

// The result points into `settings` and is valid only while its unpackers stay unchanged. Null
// means no dot in the name or no matching entry.
const UnpackerEntry* UnpackerFor(const UnpackSettings& settings, const std::string& fileName) {
  // The first dot counts, so "A.TAR.GZ" is looked up as ".TAR.GZ".
  size_t dot = fileName.find('.');
  if (dot == std::string::npos) return nullptr;
  std::string extension = Upper(fileName.substr(dot));
  for (const UnpackerEntry& entry : settings.unpackers) {
    // An entry matches anywhere in the extension, and the first in file order wins. An empty one
    // is passed over because find would report it in every extension.
    if (!entry.ext.empty() && extension.find(entry.ext) != std::string::npos) return &entry;
  }
  return nullptr;
}
