// A run's defaults from the console's locale and the module's edition.
#include "host/terminal/run_defaults.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

namespace {

// Sets the three locale variables for one case and puts them back after it.
class LocaleVariables {
 public:
  // A null argument unsets its variable, while "" sets it to an empty text, so a case can tell the
  // two apart.
  LocaleVariables(const char* all, const char* ctype, const char* lang) {
    for (int i = 0; i < 3; ++i) {
      const char* old = getenv(kNames[i]);
      // The old value is copied into a string because the setenv below may invalidate the pointer
      // that getenv returned.
      saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
      const char* value = i == 0 ? all : i == 1 ? ctype : lang;
      if (value)
        setenv(kNames[i], value, 1);
      else
        unsetenv(kNames[i]);
    }
  }
  ~LocaleVariables() {
    for (int i = 0; i < 3; ++i) {
      // A variable that did not exist before is removed again rather than left behind empty.
      if (saved_[i])
        setenv(kNames[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kNames[i]);
    }
  }

 private:
  // The order matches the constructor's arguments, and the same index picks the saved value in
  // saved_.
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::optional<std::string> saved_[3];
};

TEST(RunDefaults, ALocalCallerAtAUtf8ConsoleGetsUtf8UnlessTheSettingsSay) {
  struct Case {
    const char* all;
    const char* ctype;
    const char* lang;
    bool local;
    bool charsetNamed;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", true, false, true},
      {nullptr, "C.utf8", "C", true, false, true},
      {"C", nullptr, "en_US.UTF-8", true, false, false},  // LC_ALL wins
      {"", "", "en_GB.UTF-8", true, false, true},         // empty counts as unset
      {nullptr, nullptr, "de_DE.ISO-8859-1", true, false, false},
      {nullptr, nullptr, nullptr, true, false, false},
      {nullptr, nullptr, "en_US.UTF-8", false, false, false},  // a remote caller
      {nullptr, nullptr, "en_US.UTF-8", true, true, false},    // charset = "cp437"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lang ? c.lang : "(none)") + (c.local ? " local" : " remote"));
    // Lives until the end of this pass, so each case starts from the environment the test was run
    // in.
    LocaleVariables locale(c.all, c.ctype, c.lang);
    Settings settings;
    settings.charsetNamed = c.charsetNamed;
    ApplyRunDefaults(settings, c.local, "/opt/lib/upsieve/upsieve_en.so");
    EXPECT_EQ(settings.utf8, c.utf8);
  }
}

// The module's name decides only while language is empty; the last case names "en" and keeps it
// although the module is the German one.
TEST(RunDefaults, TheHostSpeaksTheModulesEditionUnlessTheSettingsSay) {
  struct Case {
    const char* module;
    const char* named;
    const char* language;
  } cases[] = {
      {"/usr/lib/upsieve/upsieve_de.so", "", "de"},
      {"build/upsieve_en.so", "", "en"},
      {"/srv/door/DOOR.SO", "", "en"},
      {"/usr/lib/upsieve/upsieve_de.so", "en", "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    Settings settings;
    settings.language = c.named;
    // With a remote caller the console's locale is not asked, so this test needs no
    // LocaleVariables.
    ApplyRunDefaults(settings, false, c.module);
    EXPECT_EQ(settings.language, c.language);
  }
}

}  // namespace
