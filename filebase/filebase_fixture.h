// Test setting for the file base: the scenario's drive C: with the host's
// system directory C:\PB\ (PROBOARD) and the module's home C:\UPSIEVE, node 1,
// and helpers that write and read FILESIDX.PB as a list of records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/module_state.h"
#include "core/run_state.h"
#include "filebase/index_record.h"
#include "host/scripted/scenario.h"

namespace filebase_test {

struct Rec {
  std::string name;
  int16_t area;
  bool operator==(const Rec&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rec& rec) {
  return out << rec.name << "/" << rec.area;
}

inline std::string Bytes(const FileIndexRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

inline std::string IndexBytes(const std::vector<Rec>& records) {
  std::string bytes;
  for (const Rec& rec : records) bytes += Bytes(FileIndexRecord::Make(rec.name, rec.area));
  return bytes;
}

inline std::vector<Rec> ParseIndex(const std::string& bytes) {
  std::vector<Rec> records;
  for (size_t at = 0; at + kIndexRecordSize <= bytes.size(); at += kIndexRecordSize) {
    FileIndexRecord record;
    std::memcpy(&record, bytes.data() + at, kIndexRecordSize);
    records.push_back({record.Name(), record.Area()});
  }
  return records;
}

// Hooks behind the scripted host's pause and print services, for tests that
// act at a moment of the run (another node lets go of the index at the second
// pause, a process is killed at the hundredth progress mark).
inline std::function<void()> onPause;
inline std::function<void(const char*)> onPrint;
inline void (*scriptedPause)(void*, uint32_t) = nullptr;
inline void (*scriptedPrint)(void*, const char*) = nullptr;

inline void PauseThenHook(void* context, uint32_t milliseconds) {
  scriptedPause(context, milliseconds);
  if (onPause) onPause();
}
inline void PrintThenHook(void* context, const char* text) {
  scriptedPrint(context, text);
  if (onPrint) onPrint(text);
}

class FileBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModuleState();
    scenario.host.Bind();
    runState.hostDir = "C:\\PB";
    runState.node = "1";
    homeDir = "\\UPSIEVE";
    HostServices& services = scenario.host.services();
    scriptedPause = services.pause;
    scriptedPrint = services.print;
    services.pause = PauseThenHook;
    services.print = PrintThenHook;
  }
  void TearDown() override {
    onPause = nullptr;
    onPrint = nullptr;
  }

  void WriteIndex(const std::string& bytes) { scenario.WriteFile("C:\\PB\\FILESIDX.PB", bytes); }
  void WriteIndex(const std::vector<Rec>& records) { WriteIndex(IndexBytes(records)); }
  std::string IndexOnDisk() const { return scenario.ReadFile("C:\\PB\\FILESIDX.PB"); }
  std::vector<Rec> Index() const { return ParseIndex(IndexOnDisk()); }
  std::string Output() const { return scenario.host.output; }

  scripted::Scenario scenario;
};

}  // namespace filebase_test
