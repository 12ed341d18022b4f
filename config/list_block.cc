/*
 * Collects configuration lines into a list up to END, skipping empty ones.
 */
#include "config/list_block.h"

#include "config/config_lines.h"

// Each entry is held in a field of 20 characters.
static constexpr size_t kEntryWidth = 20;

bool ReadListBlock(ConfigLines& lines, std::vector<std::string>& list, size_t capacity) {
  list.clear();
  std::string line;
  while (lines.Next(line)) {
    std::string entry = UpperCase(LineText(line));
    if (entry.empty()) continue;
    if (entry == "END") return true;
    // Entries beyond the capacity are dropped, but reading goes on so that END is still consumed.
    if (list.size() < capacity) list.push_back(entry.substr(0, kEntryWidth));
  }
  return false;
}
