// How much a directory tree holds: entries, bytes of its files and depth,
// counted without following links. The program runner watches the
// directories a program was given, so that an unpack that grows beyond its
// limits is stopped while it runs.
#pragma once

#include <cstdint>
#include <string>

struct TreeSize {
  uint64_t entries = 0;  // files, directories and anything else below the top
  uint64_t bytes = 0;    // the sizes of the regular files among them
  int depth = 0;         // levels of directories below the top
};

// Counts the tree below the host directory `top`. The walk keeps one open
// directory per level and goes no deeper than `maxDepth` levels (the depth
// then reads maxDepth + 1); entries past that are not counted. False when
// `top` cannot be opened as a directory.
bool MeasureTree(const std::string& top, int maxDepth, TreeSize& size);
