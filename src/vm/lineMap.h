// Where the line breaks of a section's source ended up in its rewritten text,
// so that a compile error found in the rewritten text can name a source line.
#pragma once

#include <cstddef>
#include <vector>

struct lineMapPair {
  size_t sourceOffset;     // where the next source line begins
  size_t rewrittenOffset;  // output length when the line break was emitted
};

struct lineMap {
  std::vector<lineMapPair> pairs;

  void add(size_t sourceOffset, size_t rewrittenOffset);
  void clear();  // empties and releases the storage
};

struct lineInfo {
  int line;          // 1-based line within the section
  size_t lineStart;  // source offset at which that line begins
};

// The line holding a position of the rewritten text: 1 + the number of pairs
// recorded at or before it.
lineInfo lineOf(const lineMap& map, size_t rewrittenPosition);
