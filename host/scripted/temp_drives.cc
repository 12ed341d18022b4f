// Temporary drive trees for tests: one host directory per drive letter under a
// fresh directory in /tmp, removed with everything in it at the end.

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/scripted/scripted_host.h"

namespace fs = std::filesystem;

namespace scripted {

TempDrives::TempDrives() {
  // mkdtemp replaces the six X in place and creates the directory, so it needs a writable string,
  // which then holds the real name.
  std::string pattern = (fs::temp_directory_path() / "upsieve-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

TempDrives::~TempDrives() {
  // Errors are collected here, not thrown, because an exception leaving a destructor would end the
  // test program.
  std::error_code error;
  // Tests make files and directories read-only; give the owner back the
  // rights that removing them needs.
  for (auto it = fs::recursive_directory_iterator(root_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Changing permissions follows a link and could alter a file outside the tree.
    if (it->is_symlink(error)) continue;
    // Done before the iterator moves on, since that step opens the directory and needs the rights
    // to read it.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(root_, error);
}

std::string TempDrives::Map(dos::Machine& machine, char letter) {
  std::string dir = HostPath(letter, "");
  fs::create_directories(dir);
  machine.MapDrive(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))), dir);
  return dir;
}

std::string TempDrives::HostPath(char letter, const std::string& relative) const {
  std::string path =
      root_ + "/" + static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  // An empty path gives the drive's own directory. Letter 'c' with "UP\A.ZIP" gives root_ +
  // "/C/UP/A.ZIP"; a leading slash is not doubled.
  if (!relative.empty()) {
    std::string part = relative;
    for (char& c : part) {
      if (c == '\\') c = '/';
    }
    if (part.front() != '/') path += '/';
    path += part;
  }
  return path;
}

void TempDrives::WriteFile(char letter, const std::string& relative,
                           const std::string& content) const {
  fs::path path = HostPath(letter, relative);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string TempDrives::ReadFile(char letter, const std::string& relative) const {
  std::ifstream in(HostPath(letter, relative), std::ios::binary);
  std::ostringstream content;
  // A file that can't be opened reads as an empty string; Exists tells the two cases apart.
  content << in.rdbuf();
  return content.str();
}

bool TempDrives::Exists(char letter, const std::string& relative) const {
  std::error_code error;
  // The link itself is looked at, so a link whose target is gone still exists.
  return fs::symlink_status(HostPath(letter, relative), error).type() != fs::file_type::not_found;
}

}  // namespace scripted
