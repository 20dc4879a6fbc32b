// Recording line breaks during rewriting and looking lines up afterwards.
#include "vm/lineMap.h"

#include <algorithm>

void lineMap::add(size_t sourceOffset, size_t rewrittenOffset) {
  // Grow in steps of 1024 pairs: a long section adds one pair per line.
  if (pairs.size() == pairs.capacity()) pairs.reserve(pairs.size() + 1024);
  pairs.push_back({sourceOffset, rewrittenOffset});
}

void lineMap::clear() {
  pairs.clear();
  pairs.shrink_to_fit();
}

lineInfo lineOf(const lineMap& map, size_t rewrittenPosition) {
  // Pairs are not strictly ordered by rewritten offset (a call's name may be
  // inserted in front of pairs already recorded), so count them all.
  lineInfo info{1, 0};
  for (const lineMapPair& p : map.pairs) {
    if (p.rewrittenOffset <= rewrittenPosition) {
      ++info.line;
      info.lineStart = p.sourceOffset;
    }
  }
  return info;
}
