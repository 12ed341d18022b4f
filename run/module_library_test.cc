// The module as the host loads it: each edition's shared object, its entry
// and its reading of the configuration, and nothing else exported.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "host/host.h"
#include "host/scripted/scenario.h"

namespace {

struct Edition {
  const char* file;
  const char* months;
};
const Edition kEditions[] = {
    {"upsieve_en.so", "JanFebMarAprMayJunJulAugSepOctNovDec"},
    {"upsieve_de.so", "JanFebMaeAprMaiJunJulAugSepOktNovDez"},
};

std::string LibraryPath(const char* file) {
  return std::string(UPSIEVE_TEST_BINARY_DIR) + "/" + file;
}

int CurrentMonth() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_mon;
}

TEST(ModuleLibrary, EachEditionRunsInTheScriptedHost) {
  for (const Edition& edition : kEditions) {
    void* library = dlopen(LibraryPath(edition.file).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<UpsieveEntryFunction>(dlsym(library, "UpsieveEntry"));
    ASSERT_NE(entry, nullptr) << edition.file;

    // Without PBNODE the module logs the missing variable and leaves at once:
    // a run that depends on nothing but the entry, the DOS layer and the log.
    scripted::Scenario s;
    s.WriteConfig("");
    s.SetEnv("PBNODE", nullptr);
    int month = CurrentMonth();
    EXPECT_EQ(s.host.RunModule({}, entry), kEntryExitService) << edition.file;
    EXPECT_EQ(s.LogTexts(),
              (std::vector<std::string>{" ", "environment variable PBNODE is not set"}));
    std::vector<std::string> lines = s.LogLines();
    ASSERT_FALSE(lines.empty());
    if (month == CurrentMonth()) {
      EXPECT_EQ(lines[0].substr(3, 3), std::string(edition.months + 3 * month, 3)) << edition.file;
    }
    dlclose(library);
  }
}

TEST(ModuleLibrary, ExportsOnlyTheEntryAndTheConfigReading) {
  for (const Edition& edition : kEditions) {
    std::string command = "nm -D --defined-only " + LibraryPath(edition.file);
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> symbols;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
      std::string text = line;
      if (!text.empty() && text.back() == '\n') text.pop_back();
      symbols.push_back(text.substr(text.rfind(' ') + 1));
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    EXPECT_EQ(symbols, (std::vector<std::string>{"UpsieveEntry", "UpsieveReadConfig"}))
        << edition.file;
  }
}

}  // namespace
