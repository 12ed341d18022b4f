// Test fixture: a temporary host directory mapped as drive C:, and a second as
// D:, with the machine made current for Search and File.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/dos.h"

namespace dos {

// Each test gets a temporary directory of its own. The file helpers take host paths, so a test can
// prepare and inspect files without going through the drive mapping.
class DosDrives : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/dos_test.XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer with a NUL at its
    // end.
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    top_ = name.data();
    c_ = top_ + "/c";
    d_ = top_ + "/d";
    std::filesystem::create_directory(c_);
    std::filesystem::create_directory(d_);
    ASSERT_TRUE(machine_.MapDrive('C', c_));
    ASSERT_TRUE(machine_.MapDrive('D', d_));
    SetCurrent(&machine_);
  }

  void TearDown() override {
    // machine_ is destroyed with the fixture, so the pointer set in SetUp is cleared before it
    // could dangle.
    SetCurrent(nullptr);
    // Given an error_code, remove_all reports a failure there instead of throwing out of the
    // teardown.
    std::error_code ignored;
    std::filesystem::remove_all(top_, ignored);
  }

  // Host paths below drive C:.
  std::string C(const std::string& rel) const { return c_ + "/" + rel; }

  void MakeFile(const std::string& hostPath, const std::string& content = "x") {
    std::ofstream out(hostPath, std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << hostPath;
  }
  void MakeHostDir(const std::string& hostPath) {
    ASSERT_TRUE(std::filesystem::create_directory(hostPath)) << hostPath;
  }
  // lstat looks at the entry itself, so a symbolic link counts as existing even when its target is
  // gone.
  static bool Exists(const std::string& hostPath) {
    struct stat st {};
    return lstat(hostPath.c_str(), &st) == 0;
  }
  // A file that cannot be opened reads as an empty string, just like an empty file.
  static std::string Slurp(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The names a search finds, in the order found.
  static std::vector<std::string> Find(const std::string& pattern, uint8_t mask) {
    std::vector<std::string> names;
    Search search;
    FindData data;
    for (bool more = search.First(pattern, mask, data); more; more = search.Next(data)) {
      names.push_back(data.name);
    }
    return names;
  }

  std::string top_, c_, d_;
  Machine machine_;
};

}  // namespace dos
