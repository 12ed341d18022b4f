// A run's defaults from its surroundings; see run_defaults.h.
#include "host/terminal/run_defaults.h"

#include <cctype>
#include <cstdlib>

namespace {

// tolower takes an int that must fit an unsigned char, so the cast keeps bytes above 127 from
// arriving as negative numbers.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool ConsoleIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string locale = Lower(value);
    // The first variable that is set and not empty decides alone; later ones are not looked at.
    return locale.find("utf-8") != std::string::npos || locale.find("utf8") != std::string::npos;
  }
  return false;
}

std::string EditionOfModule(const std::string& modulePath) {
  size_t slash = modulePath.rfind('/');
  // Only the file name counts, so a directory such as /opt/x_de.d/ does not make the edition
  // German.
  std::string name = Lower(slash == std::string::npos ? modulePath : modulePath.substr(slash + 1));
  return name.find("_de.") != std::string::npos || name.find("-de.") != std::string::npos ? "de"
                                                                                          : "en";
}

void ApplyRunDefaults(Settings& settings, bool localCaller, const std::string& modulePath) {
  // Run this after the settings are loaded, since charsetNamed and language must already hold the
  // sysop's choice.
  if (localCaller && !settings.charsetNamed && ConsoleIsUtf8()) settings.utf8 = true;
  if (settings.language.empty()) settings.language = EditionOfModule(modulePath);
}
