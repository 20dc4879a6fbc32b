// The lexer's answers for short names during one compile. See vm/nameCache.h.
#include "vm/nameCache.h"

void nameCache::open() {
  if (!slots_) slots_ = std::make_unique<entry[]>(size_t{1} << kSlotBits);
  if (++generation_ == 0) {
    // Wrapped around: stale entries could pass for current ones.
    for (size_t i = 0; i < (size_t{1} << kSlotBits); ++i) slots_[i].generation = 0;
    generation_ = 1;
  }
  open_ = true;
}

void nameCache::add(const key& k, const token& t) {
  entry& e = slots_[slotOf(k)];
  e.k = k;
  e.generation = generation_;
  e.t = t;
}
